// Reading a Markdown guide the way its tests need: the quoted texts, the pictures, table rows.
#pragma once

#include <string>
#include <vector>

namespace guidetest {

struct Quote {
    std::string section;  // the heading of the "## " section it stands in
    std::string text;     // blanks collapsed, as the reader sees it
};

// Runs of blanks and line breaks become one blank; none at either end.
std::string collapseBlanks(const std::string& text);

// Every text between straight double quotes outside code, paragraph by paragraph (a quote may
// run over a line break); `unbalanced` collects the paragraphs with an odd number of quotes.
std::vector<Quote> quotedTexts(const std::string& markdown, std::vector<std::string>& unbalanced);

// The file names of the pictures, ![...](name).
std::vector<std::string> pictureNames(const std::string& markdown);

// The cells of every table row ("| a | b |"), trimmed, outside code blocks.
std::vector<std::vector<std::string>> tableRows(const std::string& markdown);

}  // namespace guidetest
