// Any bytes as morv-render's arguments, split at zero bytes: a usable command line holds only
// values in their ranges; "--name=value" means what "--name value" means; and each number option
// takes exactly the texts strtod (or strtoll, for the whole numbers) reads whole and in range.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "tests/engine/exact_number.h"
#include "tools/morv-render/render_options.h"

namespace {

// Each range is tested only when the option was given. A failure aborts, which the fuzzer reports
// as a crash.
void checkRanges(const render::RenderOptions& o) {
    if (o.style && (*o.style < 0 || *o.style >= tl::styleCount)) std::abort();
    if (o.bars && !(*o.bars == 1 || *o.bars == 2 || *o.bars == 4 || *o.bars == 8 || *o.bars == 16))
        std::abort();
    // Negating the whole range test also catches NaN, for which both comparisons are false; "tempo
    // < 40 || tempo > 300" would let it through.
    if (o.tempo && !(*o.tempo >= 40.0 && *o.tempo <= 300.0)) std::abort();
    if (o.seed && (*o.seed < 1 || *o.seed > 999999)) std::abort();
    for (const auto& [dial, value] : o.dials)
        if (dial < 0 || dial >= tl::dialCount || !(value >= 0.0f && value <= 1.0f)) std::abort();
    if (o.mix && !(*o.mix >= 0.0 && *o.mix <= 1.0)) std::abort();
    if (o.output && !(*o.output >= 0.0 && *o.output <= 1.0)) std::abort();
    if (o.outputPath && o.outputPath->empty()) std::abort();
}

// Compares field by field, so a difference in an option that is not listed here goes unnoticed.
bool sameOptions(const render::RenderOptions& a, const render::RenderOptions& b) {
    return a.help == b.help && a.sample == b.sample && a.style == b.style && a.bars == b.bars &&
           a.tempo == b.tempo && a.seed == b.seed && a.dials == b.dials && a.mix == b.mix &&
           a.output == b.output && a.statePath == b.statePath && a.saveStatePath == b.saveStatePath &&
           a.outputPath == b.outputPath;
}

// The same command line with every "--name=value" in an option's place given as "--name value".
std::vector<std::string> withSeparateValues(const std::vector<std::string>& args) {
    // These options consume the argument after them, so the loop below must know them to tell a
    // value from an option.
    static const std::set<std::string> takesValue = {"--sample", "--style",      "--bars", "--tempo",
                                                     "--seed",   "--dial",       "--mix",  "--output",
                                                     "--state",  "--save-state", "-o"};
    std::vector<std::string> out;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const std::size_t eq = arg.find('=');
        // The split is at the first '=', so "--dial=grain-size=0.4" becomes "--dial" and
        // "grain-size=0.4". "--help=x" stays whole because help takes no value, and "-o=x" stays
        // whole because it lacks the two dashes.
        if (arg.rfind("--", 0) == 0 && eq != std::string::npos && arg.substr(0, eq) != "--help") {
            out.push_back(arg.substr(0, eq));
            out.push_back(arg.substr(eq + 1));
            continue;
        }
        out.push_back(arg);
        // The value is copied untouched and skipped: in "--sample --bars=2" the second argument is
        // the sample's name, and splitting it would change the meaning.
        if (takesValue.count(arg) && i + 1 < args.size()) out.push_back(args[++i]);
    }
    return out;
}

// Reads with the exact model, not the library's strtod, and gives nothing for a partial reading
// ("0.5x" stops after 3 of 4 characters), infinity or NaN.
std::optional<double> wholeNumber(const std::string& text) {
    const exact_number::Reading r = exact_number::classicStrtod(text);
    if (r.length == 0 || r.length != text.size() || !std::isfinite(r.value)) return std::nullopt;
    return r.value;
}

std::optional<long long> wholeInteger(const std::string& text) {
    char* end = nullptr;
    // strtoll sets errno on overflow but never clears it, so an old ERANGE would refuse a good
    // number.
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // For an empty text both pointers are equal, so the first test is what keeps it from being
    // read as 0. "7.0" stops at the point and is refused.
    if (end == text.c_str() || end != text.c_str() + text.size() || errno == ERANGE) return std::nullopt;
    return value;
}

// One value text given to every number option.
void checkNumberOptions(const std::string& text) {
    const std::optional<double> number = wholeNumber(text);
    const std::optional<long long> integer = wholeInteger(text);
    // Both bounds belong to the range, and a text that is no number is in no range.
    const auto inRange = [](const std::optional<double>& v, double low, double high) {
        return v && *v >= low && *v <= high;
    };

    const render::ParseResult tempo = render::parseRenderOptions({"--tempo", text});
    // An error must appear exactly when the number is unusable, and a tempo that was stored must
    // equal the model's reading exactly.
    if (tempo.error.empty() != inRange(number, 40.0, 300.0) ||
        (tempo.options.tempo && tempo.options.tempo != number))
        std::abort();
    for (const char* option : {"--mix", "--output"}) {
        const render::ParseResult unit = render::parseRenderOptions({option, text});
        // The third character tells the two options apart: 'm' in "--mix", 'o' in "--output".
        const std::optional<double>& taken = option[2] == 'm' ? unit.options.mix : unit.options.output;
        if (unit.error.empty() != inRange(number, 0.0, 1.0) || (taken && taken != number)) std::abort();
    }
    const render::ParseResult dial = render::parseRenderOptions({"--dial", "grain-size=" + text});
    // The range is judged on the double, before narrowing: 1.00000001 must be refused although it
    // rounds to 1.0f. The stored dial is a float, so the expected value is narrowed before the
    // comparison.
    if (dial.error.empty() != inRange(number, 0.0, 1.0) ||
        (!dial.options.dials.empty() && dial.options.dials[0].second != static_cast<float>(*number)))
        std::abort();
    const render::ParseResult seed = render::parseRenderOptions({"--seed", text});
    if (seed.error.empty() != (integer && *integer >= 1 && *integer <= 999999) ||
        (seed.options.seed && *seed.options.seed != integer))
        std::abort();
    const render::ParseResult bars = render::parseRenderOptions({"--bars", text});
    // Signs are allowed by strtoll, so "+8" counts as 8, while "3" and "8.0" must be refused.
    const bool power =
        integer && (*integer == 1 || *integer == 2 || *integer == 4 || *integer == 8 || *integer == 16);
    if (bars.error.empty() != power || (bars.options.bars && *bars.options.bars != integer)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    // Starting with one empty argument makes each zero byte a separator: "a", zero, "b" gives two
    // arguments, and a trailing zero adds an empty one.
    std::vector<std::string> args(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.emplace_back();
        } else {
            args.back().push_back(static_cast<char>(data[i]));
        }
    }
    // Without this, empty input would be one empty argument instead of a command line with none.
    if (size == 0) args.clear();
    const render::ParseResult result = render::parseRenderOptions(args);
    if (result.error.empty()) checkRanges(result.options);
    const render::ParseResult separate = render::parseRenderOptions(withSeparateValues(args));
    // Compared for failed parses too: the error text and whatever options were filled in before it
    // must match in both spellings.
    if (separate.error != result.error || !sameOptions(separate.options, result.options)) std::abort();
    // Each text costs six parses, so the limit of eight keeps a long input to 48.
    for (std::size_t i = 0; i < args.size() && i < 8; ++i) checkNumberOptions(args[i]);
    return 0;
}
