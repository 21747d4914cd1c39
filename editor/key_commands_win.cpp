/*
 * Presses a control for an editor key and sends other key messages to the parent window, or to the
 * default procedure when there is no parent or a forwarded message comes back.
 */
#include "editor/key_commands_win.h"

#include <commctrl.h>

#include "editor/key_commands.h"

namespace morvwin {

namespace {

Modifiers heldModifiers() {
    return {GetKeyState(VK_CONTROL) < 0, GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_MENU) < 0};
}

// A parent that hands key messages back to its focused child would otherwise bounce them forever.
thread_local bool forwarding = false;

LRESULT passOn(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const HWND parent = GetParent(window);
    if (parent == nullptr || forwarding) return DefSubclassProc(window, message, wParam, lParam);
    forwarding = true;
    const LRESULT result = SendMessageW(parent, message, wParam, lParam);
    forwarding = false;
    return result;
}

}  // namespace

LRESULT routeKeyMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, Controls& controls) {
    const Modifiers held = heldModifiers();
    // WM_CHAR carries a character, not a virtual key, so it is translated first.
    const auto key = static_cast<unsigned>(
        message == WM_CHAR ? commandKeyOfCharacter(static_cast<unsigned>(wParam), held) : wParam);
    const ControlId id = key != 0 ? keyCommand(key, held) : control::none;
    if (id == control::none) return passOn(window, message, wParam, lParam);
    // Bit 30 is set when the key was already down.
    const bool repeat = (lParam & (LPARAM{1} << 30)) != 0;
    if (message == WM_KEYDOWN && !repeat) controls.pressKey(id);
    // The key's release and character are consumed too, without a second press.
    return 0;
}

}  // namespace morvwin
