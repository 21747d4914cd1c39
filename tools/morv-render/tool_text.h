// Paths and levels as morv-render prints and reads them.
#pragma once

#include <filesystem>
#include <string>

namespace render {

// A path as UTF-8 text, and back.
std::string utf8(const std::filesystem::path& path);
std::filesystem::path pathOf(const std::string& utf8Text);

// The path in double quotes, for error lines.
std::string quoted(const std::filesystem::path& path);

// A peak magnitude in dBFS with two decimals, or "silent" for 0.
std::string peakText(double peak);

}  // namespace render
