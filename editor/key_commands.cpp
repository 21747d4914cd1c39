/*
 * Maps keys to controls, and typed characters back to keys, with the first mapping deciding for
 * both so that they cannot disagree about modifiers.
 */
#include "editor/key_commands.h"

#include <initializer_list>

namespace morvwin {

namespace {

constexpr unsigned keySpace = 0x20;   // VK_SPACE
constexpr unsigned keyReturn = 0x0D;  // VK_RETURN
constexpr unsigned controlCharacterOf(char letter) {
    // 'Z' gives 26, which is 0x1A, the character Ctrl+Z types.
    return static_cast<unsigned>(letter - 'A' + 1);
}

}  // namespace

ControlId keyCommand(unsigned virtualKey, Modifiers held) {
    if (held.alt || held.shift) return control::none;
    if (!held.ctrl) {
        if (virtualKey == keySpace) return control::preview;
        if (virtualKey == keyReturn) return control::vortel;
        return control::none;
    }
    switch (virtualKey) {
        case 'Z':
            return control::undo;
        case 'O':
            return control::loadSample;
        case 'S':
            return control::saveWav;
        default:
            return control::none;
    }
}

unsigned commandKeyOfCharacter(unsigned character, Modifiers held) {
    unsigned key = 0;
    if (character == ' ' || character == '\r') key = character;
    for (const char letter : {'Z', 'O', 'S'})
        if (character == controlCharacterOf(letter)) key = static_cast<unsigned>(letter);
    // Character 13 with Ctrl held, as Ctrl+M types it, becomes key 13, which is no command with
    // Ctrl, so the answer is 0.
    return key != 0 && keyCommand(key, held) != control::none ? key : 0;
}

}  // namespace morvwin
