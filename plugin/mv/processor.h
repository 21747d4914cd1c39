// IAudioProcessor and IProcessContextRequirements with the processing structures.
#pragma once

#include <cstddef>

#include "plugin/mv/events.h"
#include "plugin/mv/object.h"
#include "plugin/mv/parameter_changes.h"

namespace mv {

enum ProcessModes : int32 { kRealtime = 0, kPrefetch = 1, kOffline = 2 };
// The chosen size decides which pointer of the AudioBusBuffers union is in use.
enum SymbolicSampleSizes : int32 { kSample32 = 0, kSample64 = 1 };

namespace speaker {
// An arrangement is a bit mask with one bit per speaker, so the number of set bits is the channel
// count.
inline constexpr SpeakerArrangement kL = 0x1;
inline constexpr SpeakerArrangement kR = 0x2;
// 0x1 | 0x2 = 0x3: two bits, two channels.
inline constexpr SpeakerArrangement kStereo = kL | kR;
// Mono has a bit of its own, so it is not equal to kL although both describe one channel.
inline constexpr SpeakerArrangement kMono = 0x80000;
inline constexpr SpeakerArrangement kEmpty = 0;
}  // namespace speaker

struct ProcessSetup {
    int32 processMode;
    int32 symbolicSampleSize;
    // An upper bound: a process call may bring fewer samples, so buffers are sized from this and
    // loops run on numSamples.
    int32 maxSamplesPerBlock;
    SampleRate sampleRate;
};

// One record per bus; ProcessData's inputs and outputs point at arrays of them, numInputs and
// numOutputs long.
struct AudioBusBuffers {
    int32 numChannels;
    // A stereo bus with both channels silent has flags 3, one with only the right channel silent
    // has 2.
    uint64 silenceFlags;  // bit n: channel n is silent
    // Both pointers share offset 16, and nothing in this record tells which is meant;
    // ProcessData's symbolicSampleSize does. Each points at numChannels channel pointers.
    union {
        Sample32** channelBuffers32;
        Sample64** channelBuffers64;
    };
};

struct Chord {
    uint8 keyNote;
    uint8 rootNote;
    int16 chordMask;
};

struct FrameRate {
    uint32 framesPerSecond;
    uint32 flags;
};

struct ProcessContext {
    // These bits mix transport state with validity marks. A playing host that supplies a tempo
    // sets 2 + 1024 = 1026.
    enum StatesAndFlags : uint32 {
        kPlaying = 1u << 1,
        kCycleActive = 1u << 2,
        kRecording = 1u << 3,
        kSystemTimeValid = 1u << 8,
        kProjectTimeMusicValid = 1u << 9,
        kTempoValid = 1u << 10,
        kBarPositionValid = 1u << 11,
        kCycleValid = 1u << 12,
        kTimeSigValid = 1u << 13,
        kSmpteValid = 1u << 14,
        kClockValid = 1u << 15,
        kContTimeValid = 1u << 17,
        kChordValid = 1u << 18,
    };
    // Test the matching valid bit here before reading an optional field, for example kTempoValid
    // before tempo; without the bit the field's content means nothing.
    uint32 state;
    double sampleRate;
    // This and sampleRate have no valid bit among the flags above.
    TSamples projectTimeSamples;
    int64 systemTime;
    TSamples continousTimeSamples;  // the standard's spelling
    // Musical positions count quarter notes: at 120 beats per minute and 48000 Hz, an advance of
    // 1.0 spans 24000 samples.
    TQuarterNotes projectTimeMusic;
    TQuarterNotes barPositionMusic;
    TQuarterNotes cycleStartMusic;
    TQuarterNotes cycleEndMusic;
    double tempo;
    int32 timeSigNumerator;
    int32 timeSigDenominator;
    Chord chord;
    int32 smpteOffsetSubframes;
    FrameRate frameRate;
    int32 samplesToNextClock;
};

struct ProcessData {
    int32 processMode;
    int32 symbolicSampleSize;
    // May be 0 when the host only delivers parameter changes, so process must not assume there is
    // audio to write.
    int32 numSamples;
    int32 numInputs;
    int32 numOutputs;
    AudioBusBuffers* inputs;
    AudioBusBuffers* outputs;
    // The change lists, event lists and context are optional in the standard; check each pointer
    // for null before use.
    ParameterChanges* inputParameterChanges;
    ParameterChanges* outputParameterChanges;
    Events* inputEvents;
    Events* outputEvents;
    ProcessContext* processContext;
};

// The three int32 fields end at 12, and 4 bytes of padding bring the double to 16.
static_assert(sizeof(ProcessSetup) == 24 && alignof(ProcessSetup) == 8);
static_assert(offsetof(ProcessSetup, symbolicSampleSize) == 4 &&
              offsetof(ProcessSetup, maxSamplesPerBlock) == 8 && offsetof(ProcessSetup, sampleRate) == 16);
static_assert(sizeof(AudioBusBuffers) == 24 && alignof(AudioBusBuffers) == 8);
static_assert(offsetof(AudioBusBuffers, silenceFlags) == 8 &&
              offsetof(AudioBusBuffers, channelBuffers32) == 16 &&
              offsetof(AudioBusBuffers, channelBuffers64) == 16);
static_assert(sizeof(Chord) == 4 && alignof(Chord) == 2 && offsetof(Chord, rootNote) == 1 &&
              offsetof(Chord, chordMask) == 2);
static_assert(sizeof(FrameRate) == 8 && alignof(FrameRate) == 4 && offsetof(FrameRate, flags) == 4);
// The last field ends at 108, and the 8-byte alignment rounds the size up to 112.
static_assert(sizeof(ProcessContext) == 112 && alignof(ProcessContext) == 8);
static_assert(
    offsetof(ProcessContext, sampleRate) == 8 && offsetof(ProcessContext, projectTimeSamples) == 16 &&
    offsetof(ProcessContext, systemTime) == 24 && offsetof(ProcessContext, continousTimeSamples) == 32 &&
    offsetof(ProcessContext, projectTimeMusic) == 40 && offsetof(ProcessContext, barPositionMusic) == 48 &&
    offsetof(ProcessContext, cycleStartMusic) == 56 && offsetof(ProcessContext, cycleEndMusic) == 64 &&
    offsetof(ProcessContext, tempo) == 72 && offsetof(ProcessContext, timeSigNumerator) == 80 &&
    offsetof(ProcessContext, timeSigDenominator) == 84 && offsetof(ProcessContext, chord) == 88 &&
    offsetof(ProcessContext, smpteOffsetSubframes) == 92 && offsetof(ProcessContext, frameRate) == 96 &&
    offsetof(ProcessContext, samplesToNextClock) == 104);
// Five int32 fields take 20 bytes, 4 of padding follow, then seven pointers: 24 + 7 * 8 = 80. This
// holds only with 8-byte pointers, so a 32-bit build stops here.
static_assert(sizeof(ProcessData) == 80 && alignof(ProcessData) == 8);
static_assert(offsetof(ProcessData, symbolicSampleSize) == 4 && offsetof(ProcessData, numSamples) == 8 &&
              offsetof(ProcessData, numInputs) == 12 && offsetof(ProcessData, numOutputs) == 16 &&
              offsetof(ProcessData, inputs) == 24 && offsetof(ProcessData, outputs) == 32 &&
              offsetof(ProcessData, inputParameterChanges) == 40 &&
              offsetof(ProcessData, outputParameterChanges) == 48 &&
              offsetof(ProcessData, inputEvents) == 56 && offsetof(ProcessData, outputEvents) == 64 &&
              offsetof(ProcessData, processContext) == 72);

// IAudioProcessor; process comes before getTailSamples.
class Processor : public Object {
  public:
    static constexpr Guid iid = makeGuid(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);

    // Each array holds one speaker mask per bus, numIns and numOuts entries long.
    virtual tresult setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                                       int32 numOuts) noexcept = 0;
    virtual tresult getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement* arr) noexcept = 0;
    // Takes kSample32 or kSample64, the same values that later arrive in ProcessSetup and
    // ProcessData.
    virtual tresult canProcessSampleSize(int32 symbolicSampleSize) noexcept = 0;
    virtual uint32 getLatencySamples() noexcept = 0;
    // Belongs before activation, so that memory depending on the block size and rate is ready
    // before the first process call.
    virtual tresult setupProcessing(ProcessSetup* setup) noexcept = 0;
    virtual tresult setProcessing(TBool state) noexcept = 0;
    // Runs on the host's audio thread in real-time use, so it must not block or wait.
    virtual tresult process(ProcessData* data) noexcept = 0;
    virtual uint32 getTailSamples() noexcept = 0;
};

// IProcessContextRequirements.
class ClockRequest : public Object {
  public:
    static constexpr Guid iid = makeGuid(0x2A654303, 0xEF764E3D, 0x95B5FE83, 0x730EF6D0);

    // These bits are numbered apart from ProcessContext's: tempo is bit 6 here but bit 10 there,
    // and bit 10 here asks for the transport state. Never use one set in place of the other.
    enum Flags : uint32 {
        kNeedSystemTime = 1u << 0,
        kNeedContinousTimeSamples = 1u << 1,
        kNeedProjectTimeMusic = 1u << 2,
        kNeedBarPositionMusic = 1u << 3,
        kNeedCycleMusic = 1u << 4,
        kNeedSamplesToNextClock = 1u << 5,
        kNeedTempo = 1u << 6,
        kNeedTimeSignature = 1u << 7,
        kNeedChord = 1u << 8,
        kNeedFrameRate = 1u << 9,
        kNeedTransportState = 1u << 10,
    };

    // Returns the wanted flags combined: tempo and transport state give 64 + 1024 = 1088.
    virtual uint32 getProcessContextRequirements() noexcept = 0;
};

}  // namespace mv
