// File-name rules for sample files.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tl {

// True for the extensions ".wav", ".wave", ".aif", ".aiff" and ".aifc" in any ASCII case.
bool isSampleFileName(std::wstring_view path);
bool isSampleFileName(std::string_view utf8Path);
bool isSampleFileName(const std::filesystem::path& path);

// The part of the path after its last '/' or '\' (the whole path when there is none), as UTF-8.
std::string sampleNameFromPath(const std::filesystem::path& path);

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD instead of failing.
std::string utf8FromWide(std::wstring_view text);

}  // namespace tl
