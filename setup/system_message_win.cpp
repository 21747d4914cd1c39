/*
 * Turns a Windows error number into the system's message; when FormatMessageW finds none, its zero
 * length gives an empty string.
 */
#include <windows.h>

#include "setup/setup_dialog.h"

namespace repair {

std::wstring systemMessage(std::uint32_t error) {
    wchar_t text[512] = {};
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                        error, 0, text, 511, nullptr);
    return std::wstring(text, length);
}

}  // namespace repair
