// UTF-8 texts of the program as the UTF-16 the Windows calls take.
#pragma once

#include <string>
#include <string_view>

namespace morvwin {

// The text in UTF-16, each invalid UTF-8 sequence shown as U+FFFD; empty when the conversion fails.
std::wstring wideFromUtf8(std::string_view utf8);

}  // namespace morvwin
