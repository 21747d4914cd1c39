// The system's own message for a Windows error, as the failure texts append it.
#include <windows.h>

#include "setup/failure_text.h"

namespace repair {

std::wstring systemText(std::uint32_t error) {
    wchar_t text[512] = {};
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                        error, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, 512, nullptr);
    return std::wstring(text, length <= 511 ? length : 511);
}

}  // namespace repair
