// The event record and IEventList.
#pragma once

#include <cstddef>

#include "plugin/mv/object.h"

namespace mv {

struct NoteOnEvent {
    int16 channel;
    int16 pitch;
    float tuning;  // cents
    float velocity;
    int32 length;  // frames
    int32 noteId;  // -1 when none
};

struct NoteOffEvent {
    int16 channel;
    int16 pitch;
    float velocity;
    int32 noteId;
    float tuning;
};

// The standard's 48-byte event followed by 40 spare bytes: a standard host writes at most the
// first 48, so only a record of the system's own may be cleared or filled beyond that.
struct Event {
    enum EventFlags : uint16 { kIsLive = 1, kUserReserved1 = 0x4000, kUserReserved2 = 0x8000 };
    enum EventTypes : uint16 {
        kNoteOnEvent = 0,
        kNoteOffEvent = 1,
        kDataEvent = 2,
        kPolyPressureEvent = 3,
        kNoteExpressionValueEvent = 4,
        kNoteExpressionTextEvent = 5,
        kChordEvent = 6,
        kScaleEvent = 7,
        kLegacyMIDICCOutEvent = 65535,
    };

    int32 busIndex;
    int32 sampleOffset;
    TQuarterNotes ppqPosition;
    uint16 flags;
    uint16 type;
    union {
        NoteOnEvent noteOn;
        NoteOffEvent noteOff;
        uint64 spare[8];
    };
};

inline constexpr std::size_t standardEventSize = 48;

static_assert(sizeof(NoteOnEvent) == 20 && sizeof(NoteOffEvent) == 16);
static_assert(sizeof(Event) == 88 && alignof(Event) == 8);
static_assert(offsetof(Event, sampleOffset) == 4 && offsetof(Event, ppqPosition) == 8 &&
              offsetof(Event, flags) == 16 && offsetof(Event, type) == 18 && offsetof(Event, noteOn) == 24 &&
              offsetof(Event, noteOff) == 24);
static_assert(offsetof(NoteOnEvent, pitch) == 2 && offsetof(NoteOnEvent, tuning) == 4 &&
              offsetof(NoteOnEvent, velocity) == 8 && offsetof(NoteOnEvent, length) == 12 &&
              offsetof(NoteOnEvent, noteId) == 16);
static_assert(offsetof(NoteOffEvent, pitch) == 2 && offsetof(NoteOffEvent, velocity) == 4 &&
              offsetof(NoteOffEvent, noteId) == 8 && offsetof(NoteOffEvent, tuning) == 12);

// IEventList.
class Events : public Object {
  public:
    static constexpr Guid iid = makeGuid(0x3A2C4214, 0x346349FE, 0xB2C4F397, 0xB9695A44);

    virtual int32 getEventCount() noexcept = 0;
    // The callee copies the event into the caller's record.
    virtual tresult getEvent(int32 index, Event* e) noexcept = 0;
    virtual tresult addEvent(Event* e) noexcept = 0;
};

}  // namespace mv
