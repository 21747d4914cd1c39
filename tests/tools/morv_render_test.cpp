/*
 * Runs the renderer's command line inside the test process and checks its exit code, its messages
 * and the files it leaves in a temporary folder. Expected WAV bytes come from building the same
 * settings by hand, rendering them and encoding the result, so a comparison covers the path from
 * option text to finished file. Refused input must give one error line and no output. Number
 * parsing and reporting are repeated under different locales, and a callback and a flag passed
 * with the console cover completion and interruption.
 */
#include "tools/morv-render/render_tool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sstream>

#include "audiofile/export_name.h"
#include "audiofile/export_wav.h"
#include "audiofile/sample_reader.h"
#include "engine/patterns.h"
#include "engine/renderer.h"
#include "tests/audiofile/sample_fixtures.h"
#include "tests/audiofile/temp_folder.h"
#include "tests/comma_locale.h"
#include "tools/morv-render/render_options.h"

namespace {

struct Outcome {
    int code;
    std::string out;
    std::string err;
};

// Leaves out the console argument, so these runs have no interrupt flag or callback of their own.
// Tests that need them call runRender directly.
Outcome run(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int code = render::runRender(args, out, err);
    return {code, out.str(), err.str()};
}

// Arguments are passed to the tool as UTF-8, so file names such as "out ö.wav" survive on systems
// with another narrow encoding.
std::string utf8(const std::filesystem::path& p) {
    const std::u8string s = p.u8string();
    return std::string(s.begin(), s.end());
}

// Feeds a written file to the reader used for input samples. The name passed here is only a label
// and need not match the path.
tl::SourceRef readBack(const std::filesystem::path& path) {
    const std::vector<std::uint8_t> bytes = readBytes(path);
    tl::MemoryByteStream stream(bytes);
    return tl::readSampleFile(stream, "back.wav");
}

// Restores the current folder when the test ends.
class InFolder {
  public:
    // The old folder is read in the initializer, before the body changes it.
    explicit InFolder(const std::filesystem::path& folder) : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    // Runs on every way out of the scope, an exception included, so a later test does not start in
    // this test's folder.
    ~InFolder() { std::filesystem::current_path(previous_); }

  private:
    std::filesystem::path previous_;
};

TEST(MorvRender, DefaultRunWritesTheExportOfTheDefaultTexture) {
    TempFolder folder;
    Outcome r;
    {
        // With no -o the file goes to the current folder. The inner scope ends before the checks,
        // so the old folder is back even if an ASSERT returns early.
        InFolder here(folder.path());
        r = run({});
    }
    ASSERT_EQ(r.code, render::exitOk) << r.err;
    EXPECT_TRUE(r.err.empty());
    // The reference: default settings and the built-in sample, rendered without the command line.
    const tl::LoopRef loop = tl::renderTexture(tl::Settings{}, tl::builtInSource(), 1);
    ASSERT_TRUE(loop);
    const std::string name = tl::exportFileName(loop->settings) + ".wav";
    // The literal pins the defaults themselves. Without it, a changed default would change the
    // computed name and the tool's name together and go unnoticed.
    EXPECT_EQ(name, "MORV TESK 1.0-Atmospheric-4b-122.00bpm-271828.wav");
    // Comparing the whole listing also rules out extra files.
    ASSERT_EQ(folder.entries(), std::vector<std::filesystem::path>{name});

    const tl::SourceRef back = readBack(folder / name);
    ASSERT_TRUE(back) << "the reader accepts the written file";
    EXPECT_EQ(back->frames.size(), loop->frames.size());
    // 1.0 and 0.78 are the Dry/Wet and Output values used when neither option is given.
    EXPECT_EQ(readBytes(folder / name), tl::encodeExportWav(*loop, 1.0, 0.78));
    // Four bars of four beats at 122 BPM last 16 * 60 / 122 = 7.869 s, which is 377705 frames at
    // 48000 per second. The decibels follow the square of the Output value: 0.78 squared is
    // 0.6084, or -4.32 dB.
    for (const char* line :
         {"Wrote MORV TESK 1.0-Atmospheric-4b-122.00bpm-271828.wav", "Loop: 4 bars, 7.869 s, 377705 frames",
          "Peak: ", "Sample: Glass garden", "Style: Atmospheric, tempo 122.00 BPM, seed 271828",
          "Dry/Wet 1.000, Output 0.780 (-4.32 dB)"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line;
}

TEST(MorvRender, OptionsShapeTheTexture) {
    TempFolder folder;
    // Non-ASCII names for both input and output check that paths are decoded as UTF-8 in both
    // directions.
    const std::filesystem::path sample = folder / utf8Path(u8"Klang ü.wav");
    writeBytes(sample,
               fixture::wavFile({.rate = 44100}, fixture::sineInts(44100, 1, 44100, 16, false, 330.0)));
    const std::filesystem::path target = folder / utf8Path(u8"out ö.wav");
    // Mixes the accepted spellings: a value after "=" or as the next argument, a style name in
    // lower case, and dial names in any case with a hyphen or a space between the words.
    const Outcome r = run({"--sample", utf8(sample), "--style", "drone", "--bars=2", "--tempo", "96.504",
                           "--seed", "7", "--dial", "GRAIN-SIZE=0.25", "--dial", "pan spread=1", "--mix",
                           "0.5", "--output", "0.5", "-o", utf8(target)});
    ASSERT_EQ(r.code, render::exitOk) << r.err;

    tl::Settings expected;
    expected.style = 3;
    // The style's own dial values come first and the two --dial values replace entries in them.
    // The other order would lose the overrides.
    expected.dials = tl::styleDefaults[3];
    // Index 1 is Grain size and index 8 below is Pan spread.
    expected.dials[1] = 0.25f;
    expected.dials[8] = 1.0f;
    expected.barCount = 2;
    // The tempo is rounded to two decimals before rendering: 96.504 becomes 96.50.
    expected.tempo = 96.5;
    expected.syncToHost = 0;
    tl::setSeed(expected, 7);
    const std::vector<std::uint8_t> sampleBytes = readBytes(sample);
    tl::MemoryByteStream stream(sampleBytes);
    // The source carries the bare file name without its folder, as the report's Sample line does.
    const tl::SourceRef source = tl::readSampleFile(stream, "Klang ü.wav");
    ASSERT_TRUE(source);
    const tl::LoopRef loop = tl::renderTexture(expected, source, 1);
    ASSERT_TRUE(loop);
    EXPECT_EQ(readBytes(target), tl::encodeExportWav(*loop, 0.5, 0.5));
    EXPECT_NE(r.out.find("Style: Drone, tempo 96.50 BPM, seed 7"), std::string::npos) << r.out;
    // The escapes spell the two UTF-8 bytes of the letter, so this check does not depend on how
    // the compiler encodes string literals.
    EXPECT_NE(r.out.find("Sample: Klang \xC3\xBC.wav"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Loop: 2 bars"), std::string::npos) << r.out;
}

TEST(MorvRender, BadInputLeavesNoFileAndExits2) {
    TempFolder folder;
    const std::filesystem::path garbage = folder / "noise.wav";
    // 4000 letters "A", with no WAV header at all.
    writeBytes(garbage, std::vector<std::uint8_t>(4000, 0x41));
    const std::filesystem::path silent = folder / "silent.wav";
    // A well-formed file whose sample data is all zeros. It can be parsed, but is refused as a
    // sample.
    writeBytes(silent, fixture::wavFile({}, std::vector<std::uint8_t>(9600, 0)));
    const std::string out = utf8(folder / "out.wav");
    // Covers an unknown option, a missing value, numbers out of range or malformed, unknown names
    // and unusable samples. Seeds 0 and 1000000 are both refused.
    const struct {
        std::vector<std::string> args;
        const char* names;  // part of the one error line
    } cases[] = {
        {{"--bogus"}, "--bogus"},
        {{"--bars", "3"}, "--bars"},
        {{"--bars"}, "--bars needs a value"},
        {{"--tempo", "39.99"}, "--tempo"},
        {{"--tempo", "fast"}, "--tempo"},
        {{"--seed", "0"}, "--seed"},
        {{"--seed", "1000000"}, "--seed"},
        {{"--seed", "12.5"}, "--seed"},
        {{"--style", "Jazz"}, "--style"},
        {{"--dial", "Density=1.5"}, "--dial"},
        {{"--dial", "Wobble=0.5"}, "Wobble"},
        {{"--dial", "Density"}, "NAME=VALUE"},
        {{"--mix", "2"}, "--mix"},
        {{"--output", "-0.1"}, "--output"},
        {{"--sample", utf8(garbage)}, "noise.wav"},
        {{"--sample", utf8(silent)}, "silent.wav"},
        {{"--sample", utf8(folder / "missing.wav")}, "missing.wav"},
    };
    for (const auto& c : cases) {
        // The target comes first so that the case's arguments end the list. For "--bars" alone
        // this matters: with -o after it, the option would no longer be the last argument without
        // a value.
        std::vector<std::string> args = {"-o", out};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome r = run(args);
        EXPECT_EQ(r.code, render::exitBadInput) << c.names;
        EXPECT_NE(r.err.find(c.names), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        // Checked inside the loop, so a stray file is reported with the case that made it.
        EXPECT_FALSE(std::filesystem::exists(folder / "out.wav")) << c.names;
    }
    EXPECT_EQ(folder.entries().size(), 2u) << "only the two sample files";
}

TEST(MorvRender, SavedStateRendersTheSameFile) {
    TempFolder folder;
    const std::string state = utf8(folder / utf8Path(u8"zustand ä.xtl"));
    const std::string first = utf8(folder / "first.wav"), second = utf8(folder / "second.wav");
    // Uses values that differ from the defaults, so a value lost from the state would show up in
    // the second run.
    const Outcome saved = run({"--style", "Glitch", "--bars", "1", "--seed", "4021", "--dial", "delay=0.6",
                               "--mix", "0.25", "--output", "0.5", "--save-state", state, "-o", first});
    ASSERT_EQ(saved.code, render::exitOk) << saved.err;
    EXPECT_NE(saved.out.find("Saved the state to"), std::string::npos);
    const std::vector<std::uint8_t> stateBytes = readBytes(folder / utf8Path(u8"zustand ä.xtl"));
    // Guards the four-byte slice below, which would run past the end of a shorter file.
    ASSERT_GE(stateBytes.size(), 4u);
    EXPECT_EQ(std::string(stateBytes.begin(), stateBytes.begin() + 4), "XTL1");

    // The state carries the texture, the sample and the Dry/Wet and Output values.
    const Outcome loaded = run({"--state", state, "-o", second});
    ASSERT_EQ(loaded.code, render::exitOk) << loaded.err;
    EXPECT_EQ(readBytes(folder / "second.wav"), readBytes(folder / "first.wav"));
    EXPECT_NE(loaded.out.find("Style: Glitch, tempo 122.00 BPM, seed 4021"), std::string::npos) << loaded.out;
    EXPECT_NE(loaded.out.find("Dry/Wet 0.250, Output 0.500"), std::string::npos) << loaded.out;

    // Explicit controls override the saved ones.
    const Outcome louder = run({"--state", state, "--output", "1", "-o", utf8(folder / "third.wav")});
    ASSERT_EQ(louder.code, render::exitOk) << louder.err;
    EXPECT_NE(readBytes(folder / "third.wav"), readBytes(folder / "first.wav"));
}

TEST(MorvRender, BadStatesLeaveNoFileAndExit2) {
    TempFolder folder;
    const std::filesystem::path garbage = folder / "garbage.xtl";
    // 300 letters "X": the first byte fits the "XTL1" tag, but the rest does not.
    writeBytes(garbage, std::vector<std::uint8_t>(300, 0x58));
    const std::string out = utf8(folder / "out.wav");
    // The last case adds --seed to --state and expects the message to name the option.
    const struct {
        std::vector<std::string> args;
        const char* names;
    } cases[] = {
        {{"--state", utf8(garbage)}, "garbage.xtl"},
        {{"--state", utf8(folder / "missing.xtl")}, "missing.xtl"},
        {{"--state", utf8(garbage), "--seed", "5"}, "--state"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"-o", out};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome r = run(args);
        EXPECT_EQ(r.code, render::exitBadInput) << c.names;
        EXPECT_NE(r.err.find(c.names), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    EXPECT_EQ(folder.entries(), std::vector<std::filesystem::path>{"garbage.xtl"});

    // The folder "none" does not exist. The arguments are valid, so this is exitFailed and not
    // exitBadInput, and the WAV is not left behind without its state.
    const Outcome unwritable = run({"--save-state", utf8(folder / "none" / "s.xtl"), "-o", out});
    EXPECT_EQ(unwritable.code, render::exitFailed);
    EXPECT_NE(unwritable.err.find("cannot write the state"), std::string::npos);
    EXPECT_EQ(folder.entries(), std::vector<std::filesystem::path>{"garbage.xtl"}) << "no WAV either";
}

TEST(MorvRender, UnwritableTargetFailsWithoutLeftovers) {
    TempFolder folder;
    // A single render does not create a missing target folder, unlike a --seeds batch.
    const Outcome r = run({"-o", utf8(folder / "no such folder" / "x.wav")});
    EXPECT_EQ(r.code, render::exitFailed);
    EXPECT_NE(r.err.find("cannot write"), std::string::npos);
    EXPECT_TRUE(folder.entries().empty());
}

// Options and the report keep the decimal point whatever locale the C library is set to.
class MorvRenderNumbers : public ::testing::Test, public testing_locale::InLocale {
  protected:
    // A fatal failure in SetUp skips the test body, so nothing is checked under the wrong locale.
    void SetUp() override { ASSERT_TRUE(localeSet()); }
};

TEST_P(MorvRenderNumbers, OptionsAreReadInTheClassicForm) {
    // The parser keeps the tempo unrounded. Exponents, a plus sign and a leading blank are
    // accepted, and " 042" is read as decimal 42, not as octal 34.
    const render::ParseResult good =
        render::parseRenderOptions({"--tempo=96.504", "--mix", "0.25", "--output", "1e-1", "--dial",
                                 "density=0.75", "--bars", "+2", "--seed", " 042"});
    ASSERT_EQ(good.error, "");
    EXPECT_EQ(good.options.tempo, 96.504);
    EXPECT_EQ(good.options.mix, 0.25);
    EXPECT_EQ(good.options.output, 0.1);
    ASSERT_EQ(good.options.dials.size(), 1u);
    EXPECT_EQ(good.options.dials[0].second, 0.75f);
    EXPECT_EQ(good.options.bars, 2);
    EXPECT_EQ(good.options.seed, 42u);
    // Decimal commas fail even where the locale uses them, and a trailing blank fails although a
    // leading one is accepted. 1e999 overflows a double. "0x4b0p+-2" has two exponent signs: read
    // leniently it would be 1200 / 4 = 300, a tempo the tool accepts, so a range check alone would
    // not catch it.
    const struct {
        std::vector<std::string> args;
        const char* error;
    } bad[] = {
        {{"--tempo", "120,5"}, "--tempo must be"},
        {{"--mix", "0,5"}, "--mix must be"},
        {{"--dial", "delay=0,5"}, "--dial delay"},
        {{"--seed", "12.5"}, "--seed must be"},
        {{"--tempo", "1e999"}, "--tempo must be"},
        {{"--bars", "2 "}, "--bars must be"},
        {{"--output", "nan"}, "--output must be"},
        {{"--tempo", "0x4b0p+-2"}, "--tempo must be"},
        {{"--mix", "0x1p+-9999999999999999999"}, "--mix must be"},
    };
    for (const auto& c : bad) {
        const render::ParseResult r = render::parseRenderOptions(c.args);
        // The message has to begin with the expected text, not just contain it.
        EXPECT_EQ(r.error.rfind(c.error, 0), 0u) << r.error;
    }
}

TEST_P(MorvRenderNumbers, TheReportAndTheFileNameUseDecimalPoints) {
    TempFolder folder;
    Outcome r;
    {
        InFolder here(folder.path());
        // One bar at 300 BPM is four beats of 0.2 s, so 0.800 s or 38400 frames. Output 0.5
        // squared is 0.25, which is -12.04 dB.
        r = run(
            {"--bars", "1", "--tempo", "300", "--mix", "0.5", "--output", "0.5", "--dial", "stretch=0.25"});
    }
    ASSERT_EQ(r.code, render::exitOk) << r.err;
    EXPECT_EQ(folder.entries(),
              std::vector<std::filesystem::path>{"MORV TESK 1.0-Atmospheric-1b-300.00bpm-271828.wav"});
    for (const char* line : {"Loop: 1 bars, 0.800 s, 38400 frames", "tempo 300.00 BPM",
                             "Stretch 0.250 (1.00\u00d7)", "Dry/Wet 0.500, Output 0.500 (-12.04 dB)"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    const std::size_t peak = r.out.find("Peak: ");
    ASSERT_NE(peak, std::string::npos);
    // Cuts out the Peak line alone, because other report lines contain commas as punctuation and
    // would upset the search for a decimal comma.
    const std::string peakLine = r.out.substr(peak, r.out.find('\n', peak) - peak);
    EXPECT_EQ(peakLine.find(','), std::string::npos) << peakLine;
    EXPECT_NE(peakLine.find(" dBFS (0."), std::string::npos) << peakLine;
}

// Runs each MorvRenderNumbers test once for every locale in bothLocales.
INSTANTIATE_TEST_SUITE_P(Locales, MorvRenderNumbers, testing_locale::bothLocales, testing_locale::localeName);

// What the file held at the moment the tool said it was finished.
struct FinishedCall {
    // The callback receives only the exit code, so the path to read and the records it makes are
    // static. A test must set the path before the run.
    static inline std::filesystem::path target;
    static inline std::vector<int> codes;
    static inline std::vector<std::uint8_t> bytesThen;
    static void finished(int code) {
        codes.push_back(code);
        // Reads the file during the call. A file still incomplete at that moment would differ from
        // the one read after the run.
        bytesThen = readBytes(target);
    }
};

TEST(MorvRender, FinishesOnceTheFileIsInPlace) {
    TempFolder folder;
    FinishedCall::target = folder / "done.wav";
    FinishedCall::codes.clear();
    std::ostringstream out, err;
    const int code = render::runRender({"--bars", "1", "-o", utf8(FinishedCall::target)}, out, err,
                                    {nullptr, false, FinishedCall::finished});
    ASSERT_EQ(code, render::exitOk) << err.str();
    // One entry means that the callback ran exactly once, with the success code.
    EXPECT_EQ(FinishedCall::codes, std::vector<int>{render::exitOk});
    EXPECT_TRUE(FinishedCall::bytesThen == readBytes(FinishedCall::target));
    // A plain WAV header takes 44 bytes, so there must be audio after it. This also keeps two
    // empty reads from passing as equal.
    EXPECT_GT(FinishedCall::bytesThen.size(), 44u);
    EXPECT_EQ(folder.entries().size(), 1u) << "no temporary file beside it";

    // Emptied again, so any entry found below must come from the refused run.
    FinishedCall::codes.clear();
    const int refused = render::runRender({"--bars", "3"}, out, err, {nullptr, false, FinishedCall::finished});
    EXPECT_EQ(refused, render::exitBadInput);
    EXPECT_TRUE(FinishedCall::codes.empty()) << "a failure returns as before";
}

TEST(MorvRender, AnInterruptedRenderWritesNothing) {
    TempFolder folder;
    // The flag is const, so the tool can only read it. It is already up, and the run has to stop
    // before it writes either the state or the WAV.
    const std::atomic<bool> interrupted{true};
    std::ostringstream out, err;
    const int code = render::runRender({"--bars", "1", "--save-state", utf8(folder / "s.bin"), "-o",
                                     utf8(folder / "x.wav")},
                                    out, err, {&interrupted, false, nullptr});
    EXPECT_EQ(code, render::exitFailed);
    EXPECT_NE(err.str().find("interrupted; nothing was written"), std::string::npos) << err.str();
    EXPECT_TRUE(folder.entries().empty());
}

TEST(MorvRender, Help) {
    const Outcome r = run({"--help"});
    EXPECT_EQ(r.code, render::exitOk);
    EXPECT_NE(r.out.find("--sample PATH"), std::string::npos);
}

}  // namespace
