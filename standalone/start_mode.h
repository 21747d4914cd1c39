// Which of the program's three modes a command line asks for.
#pragma once

#include <string_view>

enum class StartMode { normal, renderCheck, deviceCheck };

// The text after the program name: the name may be quoted (each quote toggles quoting) and ends
// at the first blank or control character outside quotes; the blanks and control characters
// after it are skipped.
std::wstring_view argumentsOf(std::wstring_view commandLine);

// "--render-check" and "--device-check", compared as a whole and case-sensitively, select the
// checks; anything else, nothing included, is the normal run.
StartMode startModeOf(std::wstring_view commandLine);
