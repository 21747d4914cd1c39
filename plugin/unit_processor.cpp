// The unit's audio processor side. process runs on the host's audio thread: it allocates
// nothing, takes no lock and exchanges every shared value atomically.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "engine/playback.h"
#include "plugin/parameters.h"
#include "plugin/unit.h"

namespace tlvst {

namespace {

// setupProcessing accepts both limits themselves. Its test asks for a rate inside the range, so a
// NaN rate is refused too.
constexpr double minSampleRate = 8000.0;
constexpr double maxSampleRate = 768000.0;
// Outside this range process leaves engine.hostTempo as it was, so the 0.0 that readTransport
// gives for an unflagged tempo counts as no tempo.
constexpr double minHostTempo = 40.0;
constexpr double maxHostTempo = 300.0;

bool isSampleSize(mv::int32 size) {
    return size == mv::kSample32 || size == mv::kSample64;
}

// A value whose flag is not set is replaced by 0.0 instead of being read, because its content
// means nothing without the flag. With no context the defaults of TransportInfo stand.
tl::TransportInfo readTransport(const mv::ProcessContext* context) {
    tl::TransportInfo transport;
    if (context == nullptr) return transport;
    transport.playing = (context->state & mv::ProcessContext::kPlaying) != 0;
    transport.musicalTimeValid = (context->state & mv::ProcessContext::kProjectTimeMusicValid) != 0;
    transport.positionQuarters = transport.musicalTimeValid ? context->projectTimeMusic : 0.0;
    transport.tempo = (context->state & mv::ProcessContext::kTempoValid) != 0 ? context->tempo : 0.0;
    return transport;
}

using NoteBuffer = std::array<tl::NoteEvent, tl::maxNoteEvents>;

// Keeps note-ons and note-offs of bus 0 in the host's order; false when a 257th would be kept.
bool gatherNotes(mv::Events& events, mv::int32 frames, NoteBuffer& notes, mv::int32& count) {
    count = 0;
    const mv::int32 eventCount = events.getEventCount();
    for (mv::int32 index = 0; index < eventCount; ++index) {
        mv::Event event;
        // Fields the host leaves unset then read as zero instead of leftover stack bytes.
        std::memset(&event, 0, sizeof(event));
        if (events.getEvent(index, &event) != mv::kResultOk) continue;
        if (event.busIndex != 0) continue;
        if (event.type != mv::Event::kNoteOnEvent && event.type != mv::Event::kNoteOffEvent) continue;
        // Tested after the filters and before the store: a block with exactly maxNoteEvents notes
        // passes, and later events of other kinds or buses do not count as overflow.
        if (count == tl::maxNoteEvents) return false;
        tl::NoteEvent& note = notes[static_cast<std::size_t>(count++)];
        // Offsets outside the block move to its edges: with 64 frames, -5 becomes 0 and 70 becomes
        // 63. This needs frames of at least 1, which process checks before the call.
        note.sampleOffset = std::clamp(event.sampleOffset, 0, frames - 1);
        note.noteOn = event.type == mv::Event::kNoteOnEvent;
        note.pitch = note.noteOn ? event.noteOn.pitch : event.noteOff.pitch;
        note.velocity = note.noteOn ? event.noteOn.velocity : 0.0f;
    }
    return true;
}

}  // namespace

// No input and one stereo output is the only layout accepted. A refusal changes nothing, so the
// stereo answer of getBusArrangement stays true.
mv::tresult Unit::setBusArrangements(mv::SpeakerArrangement*, mv::int32 numIns,
                                     mv::SpeakerArrangement* outputs, mv::int32 numOuts) noexcept {
    const bool stereoOnly =
        numIns == 0 && outputs != nullptr && numOuts == 1 && outputs[0] == mv::speaker::kStereo;
    return stereoOnly ? mv::kResultOk : mv::kResultFalse;
}

mv::tresult Unit::getBusArrangement(mv::BusDirection dir, mv::int32 index,
                                    mv::SpeakerArrangement* arr) noexcept {
    if (dir != mv::kOutput || index != 0 || arr == nullptr) return mv::kInvalidArgument;
    *arr = mv::speaker::kStereo;
    return mv::kResultOk;
}

mv::tresult Unit::canProcessSampleSize(mv::int32 symbolicSampleSize) noexcept {
    return isSampleSize(symbolicSampleSize) ? mv::kResultOk : mv::kResultFalse;
}

mv::uint32 Unit::getLatencySamples() noexcept {
    return 0;
}

// The rate is stored only after all the checks pass, so a refused setup keeps the earlier one. The
// block size is checked but not kept; process takes the frame count from each call.
mv::tresult Unit::setupProcessing(mv::ProcessSetup* setup) noexcept {
    if (setup == nullptr) return mv::kInvalidArgument;
    const bool accepted = setup->sampleRate >= minSampleRate && setup->sampleRate <= maxSampleRate &&
                          isSampleSize(setup->symbolicSampleSize) && setup->maxSamplesPerBlock >= 0;
    if (!accepted) return mv::kInvalidArgument;
    engine.sampleRate.exchange(setup->sampleRate);
    return mv::kResultOk;
}

// The argument is ignored: starting and stopping both reset playback.
mv::tresult Unit::setProcessing(mv::TBool) noexcept {
    tl::resetPlayback(engine);
    return mv::kResultOk;
}

mv::uint32 Unit::getTailSamples() noexcept {
    return tailSamples;
}

// Takes at most one value from each queue and ignores its offset, so a ramp within a block becomes
// a single step. A queue that is empty, unreadable, without a target or not finite is skipped
// while the others still apply.
void Unit::applyParameterChanges(mv::ParameterChanges* changes) noexcept {
    if (changes == nullptr) return;
    const mv::int32 queueCount = changes->getParameterCount();
    for (mv::int32 index = 0; index < queueCount; ++index) {
        mv::ParamValueQueue* queue = changes->getParameterData(index);
        if (queue == nullptr) continue;
        const mv::int32 points = queue->getPointCount();
        if (points <= 0) continue;
        mv::int32 offset = 0;
        mv::ParamValue value = 0.0;
        if (queue->getPoint(points - 1, &offset, &value) != mv::kResultOk) continue;  // only the last counts
        const mv::ParamID id = queue->getParameterId();
        std::atomic<double>* target = parameterValue(engine, id);
        if (target == nullptr || !std::isfinite(value)) continue;
        target->exchange(storedValue(id, value));
    }
}

mv::tresult Unit::process(mv::ProcessData* data) noexcept {
    if (data == nullptr) return mv::kInvalidArgument;
    // Parameters and tempo come before the buffer checks, so a call without audio still delivers
    // them.
    applyParameterChanges(data->inputParameterChanges);

    const tl::TransportInfo transport = readTransport(data->processContext);
    // The range is tested before rounding to hundredths: 120.004 is stored as 120.0.
    if (transport.tempo >= minHostTempo && transport.tempo <= maxHostTempo)
        engine.hostTempo.exchange(std::round(transport.tempo * 100.0) / 100.0);

    const mv::int32 frames = data->numSamples;
    // Nothing to render is a success, not an error.
    if (frames <= 0 || data->numOutputs <= 0 || data->outputs == nullptr || !audioOutputActive.load())
        return mv::kResultOk;
    mv::AudioBusBuffers& output = data->outputs[0];
    if (output.numChannels != 2 || !isSampleSize(data->symbolicSampleSize)) return mv::kResultFalse;

    NoteBuffer notes;
    mv::int32 noteCount = 0;
    // An inactive event input leaves noteCount at 0. On overflow the notes already gathered still
    // go to renderBlock together with the reset request; a dropped note-off could otherwise leave
    // its note sounding.
    if (data->inputEvents != nullptr && eventInputActive.load() &&
        !gatherNotes(*data->inputEvents, frames, notes, noteCount))
        engine.resetRequested.exchange(1);  // notes were dropped: start from silence

    // Cleared so that the host does not take the rendered channels for silent.
    output.silenceFlags = 0;
    if (data->symbolicSampleSize == mv::kSample32) {
        mv::Sample32** channels = output.channelBuffers32;
        if (channels == nullptr || channels[0] == nullptr || channels[1] == nullptr) return mv::kResultOk;
        tl::renderBlock(engine, channels[0], channels[1], frames, transport, notes.data(), noteCount);
    } else {
        mv::Sample64** channels = output.channelBuffers64;
        if (channels == nullptr || channels[0] == nullptr || channels[1] == nullptr) return mv::kResultOk;
        tl::renderBlock(engine, channels[0], channels[1], frames, transport, notes.data(), noteCount);
    }
    return mv::kResultOk;
}

}  // namespace tlvst
