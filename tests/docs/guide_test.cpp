// The user guide against the build: every picture it shows exists, every result of the setup is
// listed with the sentence the setup prints, and every text it quotes is one the programs show.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "setup/failure.h"
#include "setup/failure_text.h"
#include "tests/docs/guide_text.h"
#include "tests/docs/source_literals.h"

namespace {

using namespace guidetest;

const std::filesystem::path projectRoot = MORV_PROJECT_ROOT;
const std::filesystem::path docsFolder = projectRoot / "docs";

// A file that cannot be opened gives an empty string rather than an error, so callers notice it by
// the contents.
std::string fileText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Read once, on the first call; the reference stays valid for the rest of the run.
const std::string& guide() {
    static const std::string text = fileText(docsFolder / "guide.md");
    return text;
}

std::string narrow(const std::wstring& text) {
    std::string result;
    // The cast keeps one char per wide character, which is right only while the sentences stay
    // ASCII.
    for (wchar_t c : text) result += static_cast<char>(c);  // the setup's sentences are ASCII
    return result;
}

// The setup's sentence for a kind, without the system's text a module-load kind appends.
std::string setupSentence(std::int32_t kind) {
    return collapseBlanks(narrow(repair::failureMessage(kind, nullptr)));
}

// Reads "0x10000" as hexadecimal and "28" as decimal. std::stoul throws when there is no number,
// so callers test the cell with isKindCell first.
std::int32_t kindOf(const std::string& cell) {
    return static_cast<std::int32_t>(std::stoul(cell, nullptr, cell.rfind("0x", 0) == 0 ? 16 : 10));
}

// A leading digit is enough. It drops the table's heading row and the row of dashes below it,
// which tableRows returns like any other.
bool isKindCell(const std::string& cell) {
    return !cell.empty() && (std::isdigit(static_cast<unsigned char>(cell[0])) != 0);
}

// The rows of the results table: kind → the quoted sentence of its second cell.
std::map<std::int32_t, std::string> guideResults() {
    std::map<std::int32_t, std::string> results;
    for (const auto& cells : tableRows(guide())) {
        // The size test comes first, since cells[0] and cells[1] are read without a further check.
        if (cells.size() < 3 || !isKindCell(cells[0])) continue;
        // Without a quote, open is npos and open + 1 wraps to 0; the second search then finds
        // nothing either, and the whole cell is taken as the sentence.
        const size_t open = cells[1].find('"'), close = cells[1].find('"', open + 1);
        // Assignment means that a kind listed in two rows keeps the sentence of the later one.
        results[kindOf(cells[0])] =
            close == std::string::npos ? cells[1] : collapseBlanks(cells[1].substr(open + 1, close - open - 1));
    }
    return results;
}

TEST(Guide, ShowsOnlyPicturesThatExistAsPngFiles) {
    const std::vector<std::string> names = pictureNames(guide());
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(name.find('/'), std::string::npos) << "pictures live beside the guide";
        const std::string bytes = fileText(docsFolder / name);
        // The eight bytes are the PNG signature. For a missing picture the text is empty and
        // substr(0, 8) of it is empty too, so this one comparison covers both cases.
        EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << "missing or not a PNG file";
    }
}

TEST(Guide, ListsEverySetupResultWithTheSentenceTheSetupPrints) {
    const std::map<std::int32_t, std::string> listed = guideResults();
    // The default sentence serves as the mark of a kind that has no sentence of its own.
    const std::string unexpected = setupSentence(repair::UnexpectedException);
    // Every kind with a sentence of its own, and the two the program really reports with the
    // default sentence (an unknown option, an unexpected error).
    std::set<std::int32_t> expected{repair::UnknownArgument, repair::UnexpectedException};
    // Kinds from LoadLibraryError upwards are left out here; for them the guide needs just one
    // example, which moduleLoad looks for below.
    for (std::int32_t kind = 0; kind < repair::LoadLibraryError; ++kind)
        if (setupSentence(kind) != unexpected) expected.insert(kind);
    for (std::int32_t kind : expected) EXPECT_TRUE(listed.count(kind)) << "result " << kind << " is not in the guide";
    bool moduleLoad = false;
    // The opposite direction: each row in the guide must carry the current sentence of its kind,
    // so a reworded message fails here until the guide follows.
    for (const auto& [kind, sentence] : listed) {
        SCOPED_TRACE("result " + std::to_string(kind));
        EXPECT_EQ(sentence, setupSentence(kind));
        moduleLoad = moduleLoad || (kind >= repair::LoadLibraryError && kind <= 0x1FFFF);
    }
    EXPECT_TRUE(moduleLoad) << "the guide shows no module-load result";
}

TEST(Guide, QuotesOnlyTextsTheProgramsShow) {
    std::vector<std::string> folders;
    for (const char* folder : {"setup", "editor", "audiofile", "engine", "plugin", "standalone"})
        folders.push_back((projectRoot / folder).string());
    // folderLiterals reads the files directly in each folder and does not descend, so a subfolder
    // with shown texts needs an entry of its own in the list.
    std::vector<std::string> shown = folderLiterals(folders);
    // Quotes arrive with their blanks collapsed, so the literals need the same treatment before
    // the search.
    for (std::string& text : shown) text = collapseBlanks(text);
    // A module-load result joins its sentence at run time; the results table quotes it whole.
    for (const auto& [kind, sentence] : guideResults()) shown.push_back(setupSentence(kind));
    std::vector<std::string> unbalanced;
    const std::vector<Quote> quotes = quotedTexts(guide(), unbalanced);
    EXPECT_THAT(unbalanced, testing::IsEmpty()) << "a paragraph with an odd number of quotes";
    // Guards against a pass by default: if the reader found few or no quotes, the loop below would
    // have little to check.
    ASSERT_GT(quotes.size(), 50u);
    for (const Quote& quote : quotes) {
        const bool found = std::any_of(shown.begin(), shown.end(), [&](const std::string& text) {
            // A part of a literal is enough, so the guide may quote one sentence of a longer
            // message.
            return text.find(quote.text) != std::string::npos;
        });
        EXPECT_TRUE(found) << "\"" << quote.text << "\" (in " << quote.section << ") is shown by no program";
    }
}

struct LiteralCase {
    const char* source;
    std::vector<std::string> literals;
};

TEST(GuideReading, FindsLiteralsAsTheCompilerJoinsThem) {
    // The last case has a digit separator. Were the apostrophe in 396'288 taken for the start of a
    // character literal, the scan would run on to the one in it\'s and lose the string.
    const LiteralCase cases[] = {
        {"f(L\"Shared copy\" L\" passed.\");", {"Shared copy passed."}},
        {"a = \"one\";\n// \"not this\"\nb = u8\"two\"\n  \"three\";", {"one", "twothree"}},
        {"s = \"Sync\\u2026\"; c = '\"'; d = \"x\";", {"Sync\u2026", "x"}},
        {"CONTROL \"Copy &details\", 406", {"Copy details"}},
        {"n = 396'288; t = L\"it\\'s\";", {"it's"}},
    };
    for (const LiteralCase& c : cases) EXPECT_EQ(stringLiterals(c.source), c.literals) << c.source;
}

struct QuoteCase {
    const char* markdown;
    std::vector<std::string> quotes;
    size_t unbalanced;
};

TEST(GuideReading, FindsQuotesInProseOnly) {
    // The last case shows that an open quote spoils only its own paragraph: it is counted as
    // unbalanced, and the pairing starts afresh in the next one.
    const QuoteCase cases[] = {
        {"## A\nThe line reads \"Passed   /\n   Rescan\".\n", {"Passed / Rescan"}, 0},
        {"## A\nSee `\"code\"` and \"text\".\n\n```\nrun \"x\"\n```\n", {"text"}, 0},
        {"## A\n| 28 | \"Test\" | do |\n| 30 | \"Other\" | x |\n", {"Test", "Other"}, 0},
        {"## A\nOne \"open.\n\nTwo \"closed\".\n", {"closed"}, 1},
    };
    for (const QuoteCase& c : cases) {
        std::vector<std::string> unbalanced;
        std::vector<std::string> texts;
        for (const Quote& quote : quotedTexts(c.markdown, unbalanced)) texts.push_back(quote.text);
        EXPECT_EQ(texts, c.quotes) << c.markdown;
        EXPECT_EQ(unbalanced.size(), c.unbalanced) << c.markdown;
    }
}

}  // namespace
