/*
 * Reads Markdown with a small line scanner instead of a full parser. proseLines drops fenced code
 * and tags each remaining line with its section; quotedTexts joins those lines into paragraphs and
 * pairs the quote marks in each, while tableRows splits the lines that are framed by bars.
 * pictureNames searches the raw text instead, fenced code included. The functions keep no state
 * between calls.
 */
#include "tests/docs/guide_text.h"

#include <sstream>

namespace guidetest {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string trimmed(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && isBlank(text[begin])) ++begin;
    while (end > begin && isBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// Trimmed first, so an indented fence counts, as does an opening one with a language name after
// it.
bool isFence(const std::string& line) { return trimmed(line).rfind("```", 0) == 0; }

// The lines outside fenced code blocks, each with its section heading.
struct Line {
    std::string section;
    std::string text;
};

std::vector<Line> proseLines(const std::string& markdown) {
    std::vector<Line> lines;
    std::istringstream input(markdown);
    std::string line, section;
    bool inFence = false;
    while (std::getline(input, line)) {
        if (isFence(line)) {
            inFence = !inFence;
            lines.push_back({section, ""});  // a code block ends a paragraph
            continue;
        }
        if (inFence) continue;
        // The blank after the two signs matters: "### " does not match, so a subheading stays in
        // its section. The heading line itself already carries the new name.
        if (line.rfind("## ", 0) == 0) section = trimmed(line.substr(3));
        lines.push_back({section, line});
    }
    return lines;
}

// Drops the text between backticks, marks included. It runs on a whole paragraph, so a span may
// cross a line break; after an unpaired backtick the rest of the paragraph is dropped.
std::string withoutCodeSpans(const std::string& text) {
    std::string kept;
    bool inCode = false;
    for (char c : text) {
        if (c == '`') {
            inCode = !inCode;
        } else if (!inCode) {
            kept += c;
        }
    }
    return kept;
}

void collectQuotes(const std::string& section, const std::string& paragraph, std::vector<Quote>& quotes,
                   std::vector<std::string>& unbalanced) {
    const std::string prose = withoutCodeSpans(paragraph);
    std::vector<size_t> marks;
    for (size_t at = 0; at < prose.size(); ++at)
        if (prose[at] == '"') marks.push_back(at);
    // With an odd number nobody can tell which marks belong together, so the paragraph is reported
    // and gives no quotes at all.
    if (marks.size() % 2 != 0) {
        unbalanced.push_back(collapseBlanks(paragraph));
        return;
    }
    for (size_t i = 0; i + 1 < marks.size(); i += 2)
        quotes.push_back({section, collapseBlanks(prose.substr(marks[i] + 1, marks[i + 1] - marks[i] - 1))});
}

}  // namespace

std::string collapseBlanks(const std::string& text) {
    std::string result;
    bool blank = false;
    for (char c : trimmed(text)) {
        if (isBlank(c)) {
            blank = true;
            continue;
        }
        // A blank is written only once another character follows, so a run such as "a \n b"
        // becomes "a b".
        if (blank) result += ' ';
        blank = false;
        result += c;
    }
    return result;
}

std::vector<Quote> quotedTexts(const std::string& markdown, std::vector<std::string>& unbalanced) {
    std::vector<Quote> quotes;
    std::string paragraph, section;
    for (const Line& line : proseLines(markdown)) {
        // Blank lines and table rows end a paragraph; a table row is a paragraph of its own.
        const bool row = trimmed(line.text).rfind('|', 0) == 0;
        if (trimmed(line.text).empty() || row || line.section != section) {
            // Flushed before section changes, so the finished paragraph is filed under the heading
            // it stood in, even when the next heading follows without an empty line.
            collectQuotes(section, paragraph, quotes, unbalanced);
            paragraph.clear();
            section = line.section;
        }
        if (row) {
            collectQuotes(section, line.text, quotes, unbalanced);
        } else {
            // The line break keeps the last word of one line apart from the first of the next;
            // collapseBlanks later makes it one blank.
            paragraph += line.text + "\n";
        }
    }
    // No line follows the last paragraph to end it, so it is collected here.
    collectQuotes(section, paragraph, quotes, unbalanced);
    return quotes;
}

std::vector<std::string> pictureNames(const std::string& markdown) {
    std::vector<std::string> names;
    for (size_t at = markdown.find("!["); at != std::string::npos; at = markdown.find("![", at + 2)) {
        const size_t open = markdown.find("](", at);
        const size_t close = open == std::string::npos ? open : markdown.find(')', open);
        // An npos from the first search is passed on to close, so one test covers both. Stopping
        // is enough, as no later picture could be complete either.
        if (close == std::string::npos) break;
        names.push_back(markdown.substr(open + 2, close - open - 2));
    }
    return names;
}

std::vector<std::vector<std::string>> tableRows(const std::string& markdown) {
    std::vector<std::vector<std::string>> rows;
    for (const Line& line : proseLines(markdown)) {
        const std::string text = trimmed(line.text);
        // The length test keeps out a lone "|", whose one bar would count as both ends.
        if (text.size() < 2 || text.front() != '|' || text.back() != '|') continue;
        std::vector<std::string> cells;
        std::string cell;
        // Starts behind the first bar, and each further bar closes a cell: "| a | b |" gives "a"
        // and "b".
        for (size_t at = 1; at < text.size(); ++at) {
            if (text[at] == '|') {
                cells.push_back(trimmed(cell));
                cell.clear();
            } else {
                cell += text[at];
            }
        }
        rows.push_back(cells);
    }
    return rows;
}

}  // namespace guidetest
