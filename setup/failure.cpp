/*
 * Packs a Windows error into a failure kind: 126 becomes 0x1007E.
 */
#include "setup/failure.h"

namespace repair {

std::int32_t loadLibraryKind(std::uint32_t error) {
    return LoadLibraryError + static_cast<std::int32_t>(error & 0xFFFFu);
}

}  // namespace repair
