// The main window that holds the editor.
#pragma once

#include <windows.h>

struct StandaloneHost;

inline constexpr wchar_t mainWindowClass[] = L"MORV.TESK.Standalone.102";
inline constexpr wchar_t mainWindowTitle[] = L"MORV TESK 1.0";
inline constexpr DWORD mainWindowStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
inline constexpr int mainClientWidth = 940;
inline constexpr int mainClientHeight = 672;

bool registerMainWindowClass(HINSTANCE instance);
void unregisterMainWindowClass(HINSTANCE instance);

// Sized for a client area of 940 x 672 times the primary monitor's scale and centred in the
// primary work area; not yet shown.
HWND createMainWindow(HINSTANCE instance, StandaloneHost& host);

// The show state the process was started with, else the default.
int startupShowCommand();
