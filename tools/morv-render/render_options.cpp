/*
 * Turns the command line into a RenderOptions in one pass, stopping at the first problem with a
 * one-line error. parseRenderOptions splits off each name, looks it up in the table from
 * valueOptions and calls the handler found there, which checks the text and stores the value, so
 * an option's range sits beside its name. Throughout, an empty error string means success. Clashes
 * between options are not judged here: runRender does that afterwards, partly through
 * hasTextureOptions.
 */
#include "tools/morv-render/render_options.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "engine/number_text.h"
#include "tools/morv-render/tool_text.h"

namespace render {
namespace {

// Both sides of a comparison go through this, so "Grain_Size", "grain-size" and "grain size" all
// become "grain size". Only the ASCII letters A to Z are folded, whatever the locale; other bytes,
// including those of UTF-8 sequences, pass unchanged.
std::string canonical(const std::string& name) {
    std::string out;
    for (char c : name) {
        if (c == '-' || c == '_') c = ' ';
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        out.push_back(c);
    }
    return out;
}

// Infinities and NaN are refused here because the range checks in the callers rely on it: NaN
// compares false with both limits and would pass a test such as *v < 0.0 || *v > 1.0.
std::optional<double> number(const std::string& text) {
    const std::optional<double> v = tl::readNumber(text);
    if (!v || !std::isfinite(*v)) return std::nullopt;
    return v;
}

// Both ends are allowed: 0 and 1 are valid for a dial, Dry/Wet and Output.
std::optional<double> unitValue(const std::string& text) {
    const std::optional<double> v = number(text);
    if (!v || *v < 0.0 || *v > 1.0) return std::nullopt;
    return v;
}

// The range is tested on the long long, before the cast, so a number too large for 32 bits is
// refused instead of wrapping round to a valid seed.
std::optional<std::uint32_t> seedValue(const std::string& text) {
    const std::optional<long long> n = tl::readInteger(text);
    if (!n || *n < 1 || *n > 999999) return std::nullopt;
    return static_cast<std::uint32_t>(*n);
}

// "A-B" (A up to B) or "A,B,C"; answers the error line.
std::string readSeeds(const std::string& text, std::vector<std::uint32_t>& seeds) {
    // Built before anything is parsed, since both forms of the list answer with the same line.
    const std::string wrong =
        "--seeds must be A-B or a comma list of seeds from 1 to 999999, not \"" + text + "\"";
    // A repeated --seeds replaces the earlier list instead of adding to it. After a success the
    // list holds at least one seed, which is why runRender can take a non-empty list as the sign
    // that a batch was asked for.
    seeds.clear();
    const std::size_t dash = text.find('-');
    // A dash in first place is no range, as nothing stands before it: "-5" falls through to the
    // comma form, where seedValue refuses it as below 1.
    if (dash != std::string::npos && dash > 0) {
        const std::optional<std::uint32_t> first = seedValue(text.substr(0, dash));
        const std::optional<std::uint32_t> last = seedValue(text.substr(dash + 1));
        if (!first || !last) return wrong;
        // Equal ends are a range of one: "7-7" gives seed 7, "3-6" gives 3, 4, 5, 6, and "9-3"
        // ends here.
        if (*first > *last) return "--seeds " + text + " is an empty range";
        for (std::uint32_t s = *first; s <= *last; ++s) seeds.push_back(s);
        return "";
    }
    for (std::size_t from = 0;;) {
        const std::size_t comma = text.find(',', from);
        // For the last piece comma is npos, and comma - from is then a count past the end of the
        // text, which substr cuts to what is left. With "5,12" the pieces start at 0 and 2.
        const std::optional<std::uint32_t> seed = seedValue(text.substr(from, comma - from));
        if (!seed) return wrong;
        // A repeated seed is an error and not dropped quietly, so the list matches what was typed,
        // in the typed order.
        if (std::find(seeds.begin(), seeds.end(), *seed) != seeds.end())
            return "--seeds names seed " + std::to_string(*seed) + " twice";
        seeds.push_back(*seed);
        if (comma == std::string::npos) return "";
        from = comma + 1;
    }
}

// Each handler stores its value or answers the error line.
using Handler = std::function<std::string(RenderOptions&, const std::string&)>;

// Built on the first call and shared by later ones. The keys are matched exactly, case included.
// Repeating an option overwrites its earlier value, except for --dial, which adds to a list.
const std::map<std::string, Handler>& valueOptions() {
    static const std::map<std::string, Handler> table = {
        {"--sample",
         [](RenderOptions& o, const std::string& v) {
             o.sample = pathOf(v);
             return std::string();
         }},
        {"--style",
         [](RenderOptions& o, const std::string& v) {
             // The position in tl::styleNames is what gets stored; editTexture later adds it to
             // the first style command.
             for (int s = 0; s < tl::styleCount; ++s)
                 if (canonical(v) == canonical(tl::styleNames[static_cast<std::size_t>(s)])) {
                     o.style = s;
                     return std::string();
                 }
             return "--style must be Atmospheric, Rhythmic, Glitch or Drone, not \"" + v + "\"";
         }},
        {"--bars",
         [](RenderOptions& o, const std::string& v) {
             const std::optional<long long> n = tl::readInteger(v);
             // Keep this to powers of two: lengthButton derives the button from the exponent and
             // would round another length up.
             if (!n || !(*n == 1 || *n == 2 || *n == 4 || *n == 8 || *n == 16))
                 return "--bars must be 1, 2, 4, 8 or 16, not \"" + v + "\"";
             o.bars = static_cast<int>(*n);
             return std::string();
         }},
        {"--tempo",
         [](RenderOptions& o, const std::string& v) {
             const std::optional<double> t = number(v);
             if (!t || *t < 40.0 || *t > 300.0)
                 return "--tempo must be a number from 40 to 300, not \"" + v + "\"";
             o.tempo = *t;
             return std::string();
         }},
        {"--seed",
         [](RenderOptions& o, const std::string& v) {
             const std::optional<long long> n = tl::readInteger(v);
             if (!n || *n < 1 || *n > 999999)
                 return "--seed must be a whole number from 1 to 999999, not \"" + v + "\"";
             o.seed = static_cast<std::uint32_t>(*n);
             return std::string();
         }},
        {"--seeds", [](RenderOptions& o, const std::string& v) { return readSeeds(v, o.seeds); }},
        {"--dial",
         [](RenderOptions& o, const std::string& v) {
             // Only the first '=' splits. In "--dial=grain-size=0.4" the parser has already
             // removed "--dial=", so this sees "grain-size=0.4" and finds the '=' before the
             // value.
             const std::size_t eq = v.find('=');
             if (eq == std::string::npos) return "--dial needs NAME=VALUE, not \"" + v + "\"";
             const std::string name = v.substr(0, eq);
             const std::optional<int> dial = dialIndex(name);
             if (!dial) return "--dial: unknown dial \"" + name + "\"";
             const std::optional<double> value = unitValue(v.substr(eq + 1));
             if (!value) return "--dial " + name + " must be from 0 to 1, not \"" + v.substr(eq + 1) + "\"";
             // Pairs are appended, duplicates included. They are applied in this order, so for a
             // dial named twice the later value is set last.
             o.dials.emplace_back(*dial, static_cast<float>(*value));
             return std::string();
         }},
        {"--mix",
         [](RenderOptions& o, const std::string& v) {
             const std::optional<double> m = unitValue(v);
             if (!m) return "--mix must be from 0 to 1, not \"" + v + "\"";
             o.mix = *m;
             return std::string();
         }},
        {"--output",
         [](RenderOptions& o, const std::string& v) {
             const std::optional<double> m = unitValue(v);
             if (!m) return "--output must be from 0 to 1, not \"" + v + "\"";
             o.output = *m;
             return std::string();
         }},
        {"--state",
         [](RenderOptions& o, const std::string& v) {
             o.statePath = pathOf(v);
             return std::string();
         }},
        {"--save-state",
         [](RenderOptions& o, const std::string& v) {
             o.saveStatePath = pathOf(v);
             return std::string();
         }},
        {"-o",
         [](RenderOptions& o, const std::string& v) {
             // The explicit std::string is needed: the lambda's return type is deduced, and a bare
             // literal would give a different type from the other return.
             if (v.empty()) return std::string("-o needs a file name");
             o.outputPath = pathOf(v);
             return std::string();
         }},
    };
    return table;
}

}  // namespace

// The extern declaration in the header gives this constant external linkage; without it, a const
// pointer at namespace scope would be private to one translation unit. The ranges and defaults are
// plain text, so a change to a handler's limits has to be repeated here.
const char* const renderUsage =
    "usage: morv-render [options]\n"
    "Renders a texture and writes it as a 24-bit stereo 48 kHz WAV.\n"
    "  --sample PATH       source sample, a WAV or AIFF file (default: the built-in \"Glass garden\")\n"
    "  --style NAME        Atmospheric, Rhythmic, Glitch or Drone; loads that style's dial defaults\n"
    "  --bars N            loop length: 1, 2, 4, 8 or 16 bars (default 4)\n"
    "  --tempo BPM         40 to 300, kept to hundredths (default 122)\n"
    "  --seed N            1 to 999999 (default 271828)\n"
    "  --seeds A-B|A,B,..  one texture per seed, the other options as given, each under its export\n"
    "                      name in the folder -o names (created if missing), with an index.csv;\n"
    "                      existing files are never replaced\n"
    "  --dial NAME=VALUE   a dial from 0 to 1, after the style; repeatable; names as in the editor,\n"
    "                      any case, '-' for the blank (grain-size=0.4)\n"
    "  --mix V             Dry/Wet from 0 to 1 (default 1, texture only)\n"
    "  --output V          Output level from 0 to 1 (default 0.78)\n"
    "  --state FILE        render a saved instrument state instead\n"
    "  --save-state FILE   also save the texture as an instrument state\n"
    "  -o FILE             the WAV to write (default: the export name + \".wav\" in this folder);\n"
    "                      with --seeds the folder (default: this one)\n"
    "  --help              this text\n";

bool hasTextureOptions(const RenderOptions& o) {
    // The optionals are tested for presence, not value, so style index 0 counts as given. Dry/Wet
    // and Output are left out on purpose of the test: they may accompany --state and then override
    // the saved levels.
    return o.sample || o.style || o.bars || o.tempo || o.seed || !o.seeds.empty() || !o.dials.empty();
}

// Answers nothing for an unknown name; the handler of --dial turns that into its error line.
std::optional<int> dialIndex(const std::string& name) {
    for (int d = 0; d < tl::dialCount; ++d)
        if (canonical(name) == canonical(tl::dialNames[static_cast<std::size_t>(d)])) return d;
    return std::nullopt;
}

// On an error the options may already hold the values read before it, so callers look at the error
// first.
ParseResult parseRenderOptions(const std::vector<std::string>& args) {
    ParseResult result;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> value;
        const std::size_t eq = name.find('=');
        // Only names with two dashes are split at '=': "-o=x.wav" stays whole and is reported as
        // an unknown option.
        if (name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        if (name == "--help" || name == "-h") {
            // Parsing goes on after --help, so a bad option later in the line still yields an
            // error, and runRender reports that instead of the usage text.
            result.options.help = true;
            continue;
        }
        const auto found = valueOptions().find(name);
        if (found == valueOptions().end()) {
            result.error = "unknown option \"" + name + "\" (see --help)";
            return result;
        }
        // "--name=" carries an empty value, which still counts as given, so the next argument is
        // not consumed. Otherwise that argument is taken as it stands, even if it begins with a
        // dash, and the index moves past it.
        if (!value) {
            if (i + 1 >= args.size()) {
                result.error = name + " needs a value";
                return result;
            }
            value = args[++i];
        }
        result.error = found->second(result.options, *value);
        if (!result.error.empty()) return result;
    }
    return result;
}

}  // namespace render
