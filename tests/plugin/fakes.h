// Small host-side implementations of the interfaces the plug-in calls.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "plugin/mv/mv.h"

namespace fakes {

// Reference counting shared by the fakes; they live on the test's stack and are never freed
// through release.
template <class Interface>
class Counted : public Interface {
  public:
    mv::tresult queryInterface(const mv::TUID interfaceId, void** obj) noexcept override {
        // Without an out pointer there is nowhere to put the answer, so the count is left alone.
        // After this check the answer is cleared first, which leaves null on a refusal.
        if (obj == nullptr) return mv::kInvalidArgument;
        *obj = nullptr;
        if (!mv::sameGuid(interfaceId, mv::Object::iid) && !mv::sameGuid(interfaceId, Interface::iid))
            return mv::kNoInterface;
        // The reference belongs to the caller, who has to release it.
        addRef();
        *obj = static_cast<Interface*>(this);
        return mv::kResultOk;
    }
    // A plain counter without locking, so these fakes suit calls from one thread at a time.
    mv::uint32 addRef() noexcept override { return ++refs; }
    // Only counts: reaching 0 deletes nothing, and one release too many wraps round to the largest
    // value.
    mv::uint32 release() noexcept override { return --refs; }

    // The 1 stands for the test's own reference. Any other value after the plug-in has let go
    // means that it leaked or over-released.
    mv::uint32 refs = 1;
};

// A growable byte buffer with one read and write position.
class ByteStream : public Counted<mv::Stream> {
  public:
    ByteStream() = default;
    explicit ByteStream(std::vector<std::uint8_t> bytes) : data(std::move(bytes)) {}

    // A read past the end is cut short and still succeeds. With 10 bytes and position 8, asking
    // for 4 copies 2, reports 2 and leaves position at 10; the next read reports 0. The caller has
    // to look at numBytesRead to notice the end.
    mv::tresult read(void* buffer, mv::int32 numBytes, mv::int32* numBytesRead) noexcept override {
        if (numBytes < 0 || buffer == nullptr) return mv::kInvalidArgument;
        // The subtraction relies on position never exceeding data.size(). The stream's own methods
        // keep to that, and a test that sets position directly must too.
        const std::size_t count =
            std::min<std::size_t>(static_cast<std::size_t>(numBytes), data.size() - position);
        // An empty vector may have a null data pointer, which memcpy must not be given.
        if (count > 0) std::memcpy(buffer, data.data() + position, count);
        position += count;
        if (numBytesRead != nullptr) *numBytesRead = static_cast<mv::int32>(count);
        return mv::kResultOk;
    }
    mv::tresult write(void* buffer, mv::int32 numBytes, mv::int32* numBytesWritten) noexcept override {
        if (numBytes < 0 || buffer == nullptr) return mv::kInvalidArgument;
        if (data.size() + static_cast<std::size_t>(numBytes) > writeLimit) return mv::kResultFalse;
        const auto* bytes = static_cast<const std::uint8_t*>(buffer);
        // Overwrites in place and grows only for the part past the end: with 10 bytes and position
        // 8, writing 4 resizes to 12 and leaves position at 12.
        if (position + static_cast<std::size_t>(numBytes) > data.size())
            data.resize(position + static_cast<std::size_t>(numBytes));
        std::memcpy(data.data() + position, bytes, static_cast<std::size_t>(numBytes));
        position += static_cast<std::size_t>(numBytes);
        if (numBytesWritten != nullptr) *numBytesWritten = numBytes;
        return mv::kResultOk;
    }
    mv::tresult seek(mv::int64 pos, mv::int32 mode, mv::int64* result) noexcept override {
        // Any mode other than kIBSeekSet and kIBSeekCur counts from the end.
        const mv::int64 base = mode == kIBSeekSet   ? 0
                               : mode == kIBSeekCur ? static_cast<mv::int64>(position)
                                                    : static_cast<mv::int64>(data.size());
        const mv::int64 target = base + pos;
        // The end itself is a valid target, but nothing beyond it. With 10 bytes and position 4,
        // an offset of -2 from the current position gives 2, while +1 from the end gives 11 and is
        // refused, leaving position and *result untouched.
        if (target < 0 || target > static_cast<mv::int64>(data.size())) return mv::kResultFalse;
        position = static_cast<std::size_t>(target);
        if (result != nullptr) *result = target;
        return mv::kResultOk;
    }
    mv::tresult tell(mv::int64* pos) noexcept override {
        if (pos == nullptr) return mv::kInvalidArgument;
        *pos = static_cast<mv::int64>(position);
        return mv::kResultOk;
    }

    std::vector<std::uint8_t> data;
    std::size_t position = 0;
    std::size_t writeLimit = SIZE_MAX;  // writes that would grow the buffer beyond this fail
};

// The automation points of one parameter for one block. A point's index doubles as its sample
// offset, so the values {0.2, 0.7} arrive as 0.2 at sample 0 and 0.7 at sample 1.
class ParamQueue : public Counted<mv::ParamValueQueue> {
  public:
    ParamQueue(mv::ParamID parameter, std::vector<double> points)
        : id(parameter), values(std::move(points)) {}

    mv::ParamID getParameterId() noexcept override { return id; }
    mv::int32 getPointCount() noexcept override { return static_cast<mv::int32>(values.size()); }
    mv::tresult getPoint(mv::int32 index, mv::int32* sampleOffset, mv::ParamValue* value) noexcept override {
        // With failReads set, getPointCount still reports the points but each read fails, as with
        // a misbehaving host.
        if (failReads || index < 0 || index >= getPointCount()) return mv::kInvalidArgument;
        *sampleOffset = index;
        *value = values[static_cast<std::size_t>(index)];
        return mv::kResultOk;
    }
    // The queue is input only: the plug-in cannot add to it.
    mv::tresult addPoint(mv::int32, mv::ParamValue, mv::int32*) noexcept override { return mv::kResultFalse; }

    mv::ParamID id;
    std::vector<double> values;
    bool failReads = false;
};

class ParamChanges : public Counted<mv::ParameterChanges> {
  public:
    mv::int32 getParameterCount() noexcept override { return static_cast<mv::int32>(queues.size()); }
    mv::ParamValueQueue* getParameterData(mv::int32 index) noexcept override {
        if (index < 0 || index >= getParameterCount()) return nullptr;
        // Points into the vector and adds no reference. Adding to queues may move the elements, so
        // a test should fill the list before it passes it on.
        return &queues[static_cast<std::size_t>(index)];
    }
    mv::ParamValueQueue* addParameterData(const mv::ParamID*, mv::int32*) noexcept override {
        return nullptr;
    }

    std::vector<ParamQueue> queues;
};

// Answers getEvent as a standard host does: only the standard's 48 bytes are written.
class EventList : public Counted<mv::Events> {
  public:
    mv::int32 getEventCount() noexcept override { return static_cast<mv::int32>(events.size()); }
    mv::tresult getEvent(mv::int32 index, mv::Event* e) noexcept override {
        // A refused index leaves *e untouched, though getEventCount still includes it. The default
        // failingIndex of -1 matches no valid index.
        if (e == nullptr || index < 0 || index >= getEventCount() || index == failingIndex)
            return mv::kInvalidArgument;
        // Bytes of *e beyond the copied size keep whatever the caller had there.
        std::memcpy(e, &events[static_cast<std::size_t>(index)], mv::standardEventSize);
        return mv::kResultOk;
    }
    mv::tresult addEvent(mv::Event*) noexcept override { return mv::kResultFalse; }

    // Events are kept in the order they are added and not sorted by offset, so a test that needs
    // time order has to add them that way.
    void noteOn(mv::int32 offset, mv::int16 pitch, float velocity, mv::int32 bus = 0) {
        mv::Event e{};
        e.busIndex = bus;
        e.sampleOffset = offset;
        e.type = mv::Event::kNoteOnEvent;
        e.noteOn.pitch = pitch;
        e.noteOn.velocity = velocity;
        // In VST 3, -1 means that the host gives no note ID, which leaves the pitch to pair a
        // note-off with its note-on.
        e.noteOn.noteId = -1;
        events.push_back(e);
    }
    void noteOff(mv::int32 offset, mv::int16 pitch) {
        mv::Event e{};
        e.sampleOffset = offset;
        e.type = mv::Event::kNoteOffEvent;
        e.noteOff.pitch = pitch;
        e.noteOff.velocity = 0.5f;
        e.noteOff.noteId = -1;
        events.push_back(e);
    }

    std::vector<mv::Event> events;
    mv::int32 failingIndex = -1;
};

// Records every call as a line of text; offers IComponentHandler2 unless told not to.
class RecordingHandler : public mv::ComponentHandler {
  public:
    // A separate object for the second interface that forwards its queries and counting to the
    // handler. Both therefore share one count, and a query through either gives the same answers.
    class Second : public mv::ComponentHandler2 {
      public:
        explicit Second(RecordingHandler& handler) : owner(handler) {}
        mv::tresult queryInterface(const mv::TUID interfaceId, void** obj) noexcept override {
            return owner.queryInterface(interfaceId, obj);
        }
        mv::uint32 addRef() noexcept override { return owner.addRef(); }
        mv::uint32 release() noexcept override { return owner.release(); }
        mv::tresult setDirty(mv::TBool state) noexcept override {
            owner.calls.push_back("setDirty " + std::to_string(state));
            return mv::kResultOk;
        }
        // This call and the two group edits are refused and leave no line in calls.
        mv::tresult requestOpenEditor(mv::FIDString) noexcept override { return mv::kResultFalse; }
        mv::tresult startGroupEdit() noexcept override { return mv::kResultFalse; }
        mv::tresult finishGroupEdit() noexcept override { return mv::kResultFalse; }

      private:
        RecordingHandler& owner;
    };

    mv::tresult queryInterface(const mv::TUID interfaceId, void** obj) noexcept override {
        if (obj == nullptr) return mv::kInvalidArgument;
        *obj = nullptr;
        // The base interface is answered with the handler itself, also when the query came in
        // through second.
        if (mv::sameGuid(interfaceId, mv::Object::iid) ||
            mv::sameGuid(interfaceId, mv::ComponentHandler::iid))
            *obj = static_cast<mv::ComponentHandler*>(this);
        else if (offersSecond && mv::sameGuid(interfaceId, mv::ComponentHandler2::iid))
            *obj = &second;
        // Still null means that no branch matched, which includes a ComponentHandler2 query while
        // offersSecond is false.
        if (*obj == nullptr) return mv::kNoInterface;
        addRef();
        return mv::kResultOk;
    }
    mv::uint32 addRef() noexcept override { return ++refs; }
    mv::uint32 release() noexcept override { return --refs; }

    mv::tresult beginEdit(mv::ParamID id) noexcept override {
        calls.push_back("beginEdit " + std::to_string(id));
        return mv::kResultOk;
    }
    mv::tresult performEdit(mv::ParamID id, mv::ParamValue value) noexcept override {
        // std::to_string prints six decimals, so an edit of parameter 100 to 0.5 is recorded as
        // "performEdit 100 0.500000". Expected lines must be written that way.
        calls.push_back("performEdit " + std::to_string(id) + " " + std::to_string(value));
        return mv::kResultOk;
    }
    mv::tresult endEdit(mv::ParamID id) noexcept override {
        calls.push_back("endEdit " + std::to_string(id));
        return mv::kResultOk;
    }
    mv::tresult restartComponent(mv::int32 flags) noexcept override {
        calls.push_back("restartComponent " + std::to_string(flags));
        return mv::kResultOk;
    }

    // Atomic, so references may be counted from several threads; calls has no such protection. It
    // also makes the handler non-copyable, so second cannot end up referring to another handler.
    std::atomic<mv::uint32> refs{1};
    bool offersSecond = true;
    std::vector<std::string> calls;
    Second second{*this};
};

}  // namespace fakes
