// The exported WAV file: stereo 24-bit PCM at 48 kHz with the Dry/Wet blend, Output level and dither.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/loop.h"

namespace tl {

inline constexpr std::uint32_t ditherStart = 6481;
// Twice the golden increment: each sample draws two values.
inline constexpr std::uint32_t ditherCounterStep = 0x3C6EF372u;
inline constexpr std::size_t exportHeaderBytes = 44;

// Writes 24-bit little-endian samples with triangular dither of +-0.95 LSB, one after the other
// into a buffer sized in advance. The counter is advanced for every sample, silent ones included,
// so that the noise depends only on the sample's position.
class Pcm24DitherWriter {
  public:
    Pcm24DitherWriter(std::uint32_t& ditherCounter, std::span<std::uint8_t> out)
        : counter_(ditherCounter), out_(out) {}
    // A sample in the nominal range -1..1 as the next 3 bytes; values beyond it clip, NaN is
    // written as 0. Nothing is written once the buffer is full.
    void put(float sample);
    // The same as putting each sample in turn, four at a time.
    void put(std::span<const float> samples);
    std::size_t written() const { return position_; }
    // The largest magnitude written so far, in 24-bit steps.
    std::int32_t peak() const { return peak_; }

  private:
    std::uint32_t& counter_;
    std::span<std::uint8_t> out_;
    std::size_t position_ = 0;
    std::int32_t peak_ = 0;
};

// The sample counter of the dither after `samples` samples from the start of a file.
constexpr std::uint32_t ditherCounterAt(std::uint64_t samples) {
    return ditherStart + static_cast<std::uint32_t>(samples) * ditherCounterStep;
}

// The complete file of the loop's N frames: a 44-byte header and 6 N bytes of audio. `mix` is the
// Dry/Wet value (1 = loop only), `output` the Output amplitude whose square is the gain.
std::vector<std::uint8_t> encodeExportWav(const Loop& loop, double mix, double output);

inline std::size_t exportWavBytes(const Loop& loop) { return exportHeaderBytes + 6 * loop.frames.size(); }

// The same file written into `file`, which holds exportWavBytes(loop) bytes of any value, in pieces
// on the shared worker pool. Answers the largest sample magnitude, as a fraction of full scale.
double encodeExportWavInto(const Loop& loop, double mix, double output, std::span<std::uint8_t> file);

// encodeExportWavInto while the caller goes on, so that it can write the file's beginning while the
// rest is still being encoded. `loop` and `file` must outlive the object, which waits for its pieces.
class ExportWavEncoding {
  public:
    ExportWavEncoding(const Loop& loop, double mix, double output, std::span<std::uint8_t> file);
    ~ExportWavEncoding();
    ExportWavEncoding(const ExportWavEncoding&) = delete;
    ExportWavEncoding& operator=(const ExportWavEncoding&) = delete;

    // Returns once the file's first `bytes` bytes are final; meanwhile the caller encodes pieces
    // that no helper has taken.
    void awaitBytes(std::size_t bytes);
    // For writeFileAtomically's `needed`, with the encoding as its context.
    static void needed(void* encoding, std::size_t bytes) {
        static_cast<ExportWavEncoding*>(encoding)->awaitBytes(bytes);
    }
    // Once every piece is done: the largest sample magnitude, as a fraction of full scale.
    double peak();

  private:
    struct Pieces;
    std::unique_ptr<Pieces> pieces_;
};

}  // namespace tl
