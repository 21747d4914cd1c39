/*
 * Offers the plug-in under test an event list with one fixed note-on; it keeps no state, so
 * reading it again gives the same note.
 */
#include "setup/probe_note.h"

#include <cstring>

namespace probe {

// Clears the caller's pointer before refusing, so that no stale value is taken for an interface.
mv::tresult Note::queryInterface(const mv::TUID, void** obj) noexcept {
    if (obj != nullptr) *obj = nullptr;
    return mv::kNoInterface;
}

mv::uint32 Note::addRef() noexcept {
    return 1;
}

// The constant count means that a plug-in's release cannot destroy the object.
mv::uint32 Note::release() noexcept {
    return 1;
}

mv::int32 Note::getEventCount() noexcept {
    return 1;
}

mv::tresult Note::getEvent(mv::int32 index, mv::Event* e) noexcept {
    if (index != 0) return mv::kResultFalse;
    if (e == nullptr) return mv::kInvalidArgument;
    // The record belongs to the plug-in and a standard one holds only 48 bytes.
    std::memset(static_cast<void*>(e), 0, mv::standardEventSize);
    // Fields not set from here on keep the zero of the memset.
    e->type = mv::Event::kNoteOnEvent;
    e->noteOn.pitch = 60;
    e->noteOn.velocity = 0.8f;
    e->noteOn.noteId = 5;
    return mv::kResultOk;
}

// Refuses every event, which keeps the list read-only for the plug-in.
mv::tresult Note::addEvent(mv::Event*) noexcept {
    return mv::kResultFalse;
}

}  // namespace probe
