// Pictures of top-level windows of other programs, taken from the screen.
#pragma once

#include <windows.h>

#include <string>

namespace setupshot {

// The window with its frame as the screen shows it, saved as a PNG file; GDI+ must be started.
// The window is brought to the front first so that nothing covers it.
bool saveWindowPicture(HWND window, const std::wstring& path);

// True once two pictures of the window taken `gapMs` apart are identical (nothing is still being
// drawn), false when that did not happen within `timeoutMs`.
bool waitForStillPicture(HWND window, DWORD gapMs, DWORD timeoutMs);

}  // namespace setupshot
