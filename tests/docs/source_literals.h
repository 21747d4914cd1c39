// The texts a program's sources spell out: its string literals, as the program shows them.
#pragma once

#include <string>
#include <vector>

namespace guidetest {

// The string literals of a C++ or resource-script text. Adjacent literals (only blanks, line
// breaks or a line comment between them) are one text, as the compiler joins them; escapes are
// decoded (\uXXXX into UTF-8) and a menu mnemonic's "&" before a letter is dropped.
std::vector<std::string> stringLiterals(const std::string& source);

// The literals of every .cpp, .h and .rc file directly in each folder.
std::vector<std::string> folderLiterals(const std::vector<std::string>& folders);

}  // namespace guidetest
