// Turns a WAV or AIFF file into a prepared source sample at 48 kHz.
#pragma once

#include <string>

#include "audiofile/byte_stream.h"
#include "engine/source.h"

namespace tl {

// Reads RIFF WAVE (integer PCM 8..32 bits, IEEE float 32/64, extensible) and AIFF / AIFF-C
// (big-endian integers, "sowt", 32/64-bit float), mono or stereo, 1 000..384 000 Hz; keeps the first
// 30 seconds, converts to 48 kHz and analyses the result. Nothing for any unreadable or rejected
// file; only memory exhaustion throws.
SourceRef readSampleFile(ByteStream& stream, std::string name);

}  // namespace tl
