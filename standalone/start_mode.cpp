/*
 * Cuts the program name off a raw command line and compares the whole remainder with two switches,
 * so a trailing blank or a second argument gives the normal run.
 */
#include "standalone/start_mode.h"

namespace {

bool isBlankOrControl(wchar_t c) {
    return c <= L' ' || c == 0x7F;
}

}  // namespace

std::wstring_view argumentsOf(std::wstring_view commandLine) {
    std::size_t at = 0;
    bool quoted = false;
    for (; at < commandLine.size(); ++at) {
        const wchar_t c = commandLine[at];
        if (c == L'"') {
            quoted = !quoted;
        } else if (!quoted && isBlankOrControl(c)) {
            break;
        }
    }
    while (at < commandLine.size() && isBlankOrControl(commandLine[at])) ++at;
    // With no arguments, at equals the size, and substr then gives an empty view instead of
    // throwing.
    return commandLine.substr(at);
}

StartMode startModeOf(std::wstring_view commandLine) {
    const std::wstring_view arguments = argumentsOf(commandLine);
    if (arguments == L"--render-check") return StartMode::renderCheck;
    if (arguments == L"--device-check") return StartMode::deviceCheck;
    return StartMode::normal;
}
