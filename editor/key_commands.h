// The editor's keys: each stands for a press on one control. Space is Preview, Enter is VORTEL,
// Ctrl+Z is Undo, Ctrl+O is Load sample and Ctrl+S is Save WAV; every other key belongs to
// whoever holds the editor (the host, or the Standalone's window).
#pragma once

#include "editor/control_id.h"

namespace morvwin {

struct Modifiers {
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
};

// The control a key press stands for, or none for a key the editor leaves alone.
ControlId keyCommand(unsigned virtualKey, Modifiers held);

// The virtual key a WM_CHAR character comes from when it is one of the editor's keys
// (TranslateMessage turns Ctrl+Z into 0x1A, Enter into 13, ...); 0 for any other character.
unsigned commandKeyOfCharacter(unsigned character, Modifiers held);

}  // namespace morvwin
