// The paths of one plug-in bundle inside a VST3 folder.
#pragma once

#include <string>

namespace repair {

inline constexpr wchar_t bundleName[] = L"MORV TESK 1.0.vst3";
inline constexpr wchar_t moduleName[] = L"MORV TESK 1.0.vst3";

struct BundleLocation {
    std::wstring root;       // the VST3 folder
    std::wstring bundle;     // root\MORV TESK 1.0.vst3
    std::wstring contents;   // bundle\Contents
    std::wstring arch;       // contents\x86_64-win
    std::wstring resources;  // contents\Resources
    std::wstring binary;     // arch\MORV TESK 1.0.vst3
    std::wstring metadata;   // resources\moduleinfo.json
};

BundleLocation bundleLocationAt(const std::wstring& root);

// The characters before the last backslash, or the whole path when it holds none.
std::wstring parentOf(const std::wstring& path);

// "<milliseconds since start>-<process id>", without padding.
std::wstring tokenText(unsigned long long milliseconds, unsigned long processId);

}  // namespace repair
