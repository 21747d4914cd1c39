// What a classification found at a bundle location, and the texts the dialog shows for it.
#pragma once

#include <string>

namespace repair {

enum class LocationStatus { Absent = 0, Incomplete = 1, Verified = 2, OldBuild = 3, Foreign = 4 };

inline constexpr wchar_t sharedLinePrefix[] = L"Shared copy   ";
inline constexpr wchar_t userLinePrefix[] = L"User copy   ";
inline constexpr wchar_t destinationLinePrefix[] = L"Destination   ";
inline constexpr wchar_t scanHeaderLine[] = L"MORV TESK 1.0   /   Setup 104   /   x64";
inline constexpr wchar_t userMatchingText[] = L"matching MORV instrument found";
inline constexpr wchar_t userUncheckedLine[] =
    L"User copy   Could not check this location. No automatic changes if unreadable.";

// Any value outside Absent to OldBuild reads as Foreign.
const wchar_t* statusText(LocationStatus status);

}  // namespace repair
