// The host's byte stream as the state reader and writer see it.
#pragma once

#include <cstdint>

namespace tl {

// Reads and writes are issued in pieces of at most this many bytes.
inline constexpr std::int32_t maxStreamPiece = 65536;

class InputStream {
  public:
    virtual ~InputStream() = default;
    // False when the call failed; otherwise `delivered` holds the number of bytes placed in `data`.
    // Anything outside 1..size counts as a failure of the caller's operation.
    virtual bool read(void* data, std::int32_t size, std::int32_t& delivered) = 0;
};

class OutputStream {
  public:
    virtual ~OutputStream() = default;
    // False when the call failed; otherwise `accepted` holds the number of bytes taken from `data`.
    virtual bool write(const void* data, std::int32_t size, std::int32_t& accepted) = 0;
};

}  // namespace tl
