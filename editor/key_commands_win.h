// Key messages that reach the editor window, which has them only while it holds the focus.
#pragma once

#include <windows.h>

#include "editor/controls.h"

namespace morvwin {

// The editor's keys press their control (a held key's repeats press nothing); every other key
// message goes on to the parent window unchanged, so the host keeps the keys it uses.
LRESULT routeKeyMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, Controls& controls);

}  // namespace morvwin
