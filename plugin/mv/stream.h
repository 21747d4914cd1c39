// IBStream: the host's byte stream for saved state.
#pragma once

#include "plugin/mv/object.h"

namespace mv {

// Reading and writing share one position.
class Stream : public Object {
  public:
    static constexpr Guid iid = makeGuid(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);

    enum SeekMode : int32 { kIBSeekSet = 0, kIBSeekCur = 1, kIBSeekEnd = 2 };

    // numBytesRead and numBytesWritten may be null.
    virtual tresult read(void* buffer, int32 numBytes, int32* numBytesRead) noexcept = 0;
    virtual tresult write(void* buffer, int32 numBytes, int32* numBytesWritten) noexcept = 0;
    virtual tresult seek(int64 pos, int32 mode, int64* result) noexcept = 0;
    virtual tresult tell(int64* pos) noexcept = 0;
};

}  // namespace mv
