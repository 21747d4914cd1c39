// morv-render --seeds: the files against single runs, the index, and the batch's errors.
#include <gtest/gtest.h>

#include <atomic>
#include <sstream>

#include "audiofile/atomic_file.h"
#include "tests/audiofile/temp_folder.h"
#include "tools/morv-render/render_tool.h"
#include "tools/morv-render/seams.h"

namespace {

// What one in-process run leaves to check: the exit code and the full text of both streams.
struct Outcome {
    int code;
    std::string out;
    std::string err;
};

Outcome run(const std::vector<std::string>& args, const render::ToolConsole& console = {}) {
    std::ostringstream out, err;
    const int code = render::runRender(args, out, err, console);
    return {code, out.str(), err.str()};
}

// Goes through u8string, so a path with non-ASCII characters reaches the tool as UTF-8 bytes
// whatever the narrow encoding of the system is.
std::string utf8(const std::filesystem::path& p) {
    const std::u8string s = p.u8string();
    return std::string(s.begin(), s.end());
}

// The style, bar count and tempo in this name are fixed, so it matches only runs that use
// `texture` and leave the tempo alone.
std::string nameOf(std::uint32_t seed) {
    // Six digits and the terminator take seven bytes: seed 17 becomes "000017".
    char digits[8];
    std::snprintf(digits, sizeof digits, "%06u", seed);
    return std::string("MORV TESK 1.0-Rhythmic-2b-122.00bpm-") + digits + ".wav";
}

// Shared by single and batch runs, so the two differ only in how the seed is given. Both helpers
// copy it before adding their own arguments.
const std::vector<std::string> texture = {"--style", "rhythmic", "--bars", "2", "--dial", "delay=0.6",
                                          "--mix", "0.8"};

// The bytes a separate `--seed N` run writes.
std::vector<std::uint8_t> singleRun(std::uint32_t seed) {
    // A folder of its own keeps the single file away from the batch files it is compared with.
    TempFolder folder;
    std::vector<std::string> args = texture;
    args.insert(args.end(), {"--seed", std::to_string(seed), "-o", utf8(folder / "one.wav")});
    // ASSERT macros need a void function. With EXPECT a failed run is reported, and the read below
    // still happens.
    EXPECT_EQ(run(args).code, render::exitOk);
    return readBytes(folder / "one.wav");
}

// Splits into lines without their endings, for either line-end style: "a\r\nb\r\n" gives "a" and
// "b", with no empty line after the last newline.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(line);
    }
    return out;
}

Outcome runSeeds(const std::string& seeds, const std::filesystem::path& folder,
                 const render::ToolConsole& console = {}) {
    std::vector<std::string> args = texture;
    args.insert(args.end(), {"--seeds", seeds, "-o", utf8(folder)});
    return run(args, console);
}

TEST(MorvRenderSeeds, EachFileEqualsASeparateRun) {
    TempFolder folder;
    const std::filesystem::path target = folder / "new" / "batch";  // created with its parent
    const Outcome r = runSeeds("5,17,99", target);
    ASSERT_EQ(r.code, render::exitOk) << r.err;
    for (const std::uint32_t seed : {5u, 17u, 99u}) {
        // EXPECT_TRUE keeps a mismatch down to the seed, where EXPECT_EQ would print bytes from
        // both files.
        EXPECT_TRUE(readBytes(target / nameOf(seed)) == singleRun(seed)) << seed;
        EXPECT_NE(r.out.find("Wrote " + nameOf(seed) + " (peak "), std::string::npos) << r.out;
    }
    // Three WAV files and index.csv. The empty braces make the end iterator.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(target), {}), 4);

    const std::vector<std::uint8_t> indexBytes = readBytes(target / "index.csv");
    const std::vector<std::string> index = lines(std::string(indexBytes.begin(), indexBytes.end()));
    // The header and one row for each seed. It is an ASSERT because index[2] is read below.
    ASSERT_EQ(index.size(), 4u);
    EXPECT_EQ(index[0],
              "file,style,bars,tempo,seed,Density,Grain size,Position,Pitch,Reverse,Stretch,Attack,Release,"
              "Pan spread,Filter,Delay,Reverb,Dry/Wet,Output,peak dBFS");
    // Row 0 is the header, so row 2 belongs to 17, the second seed given. Searching backwards from
    // position 0 can only match at the start, which makes this a prefix test.
    EXPECT_EQ(index[2].rfind(nameOf(17) + ",Rhythmic,2,122.00,17,", 0), 0u) << index[2];
    EXPECT_NE(index[2].find(",0.600,"), std::string::npos) << "the Delay dial: " << index[2];
    // 0.800 comes from --mix in `texture`, 0.780 is the Output default, and the minus sign begins
    // a peak below full scale.
    EXPECT_NE(index[2].find(",0.800,0.780,-"), std::string::npos) << "Dry/Wet, Output, peak: " << index[2];
}

TEST(MorvRenderSeeds, ARangeOnATerminalShowsOneProgressLine) {
    TempFolder folder;
    // No interrupt flag, and a console that counts as a terminal.
    const Outcome r = runSeeds("1-3", folder.path(), {nullptr, true});
    ASSERT_EQ(r.code, render::exitOk) << r.err;
    for (const std::uint32_t seed : {1u, 2u, 3u}) EXPECT_TRUE(std::filesystem::exists(folder / nameOf(seed)));
    // The carriage return redraws the line in place, which is why the whole progress display holds
    // a single newline.
    EXPECT_NE(r.err.find("\r3/3 files, "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(" s elapsed, "), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "the one line ends once";
    EXPECT_EQ(r.out.find("Wrote MORV"), std::string::npos) << r.out;
}

TEST(MorvRenderSeeds, ErrorsBeforeRenderingWriteNothing) {
    TempFolder folder;
    // Seed 8 lies inside the range 6-9. Seeds 6 and 7 are free, so the file count at the end also
    // shows that neither was written before the clash was found.
    writeBytes(folder / nameOf(8), {1, 2, 3});
    // A file where a folder is wanted: as the target itself it is "not a folder", and as the
    // parent of "sub" it makes creating the folder fail.
    writeBytes(folder / "plain file", {1});
    TempFolder indexed;
    writeBytes(indexed / "index.csv", {1});
    // Trouble with the target folder gives exitFailed, and trouble with the arguments gives
    // exitBadInput.
    const struct {
        std::vector<std::string> args;
        int code;
        const char* names;
    } cases[] = {
        {{"--seeds", "6-9", "-o", utf8(folder.path())}, render::exitFailed, "exists already"},
        {{"--seeds", "6-9", "-o", utf8(indexed.path())}, render::exitFailed, "index.csv\" exists already"},
        {{"--seeds", "1-2", "-o", utf8(folder / "plain file" / "sub")}, render::exitFailed, "cannot create"},
        {{"--seeds", "1-2", "-o", utf8(folder / "plain file")}, render::exitFailed, "is not a folder"},
        {{"--seeds", "0-3", "-o", utf8(folder / "x")}, render::exitBadInput, "--seeds must be"},
        {{"--seeds", "1,1000000", "-o", utf8(folder / "x")}, render::exitBadInput, "--seeds must be"},
        {{"--seeds", "9-5", "-o", utf8(folder / "x")}, render::exitBadInput, "empty range"},
        {{"--seeds", "", "-o", utf8(folder / "x")}, render::exitBadInput, "--seeds must be"},
        {{"--seeds", "4,x", "-o", utf8(folder / "x")}, render::exitBadInput, "--seeds must be"},
        {{"--seeds", "4,5,4", "-o", utf8(folder / "x")}, render::exitBadInput, "seed 4 twice"},
        {{"--seeds", "4-5", "--seed", "3", "-o", utf8(folder / "x")}, render::exitBadInput, "drop --seed"},
        {{"--seeds", "4-5", "--state", "s.bin", "-o", utf8(folder / "x")}, render::exitBadInput, "--state"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = texture;
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome r = run(args);
        EXPECT_EQ(r.code, c.code) << c.names;
        EXPECT_NE(r.err.find(c.names), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    // This also shows that the folder "x" was not created for any of the refused seed lists.
    EXPECT_EQ(folder.entries().size(), 2u) << "only the two files made first";
    EXPECT_EQ(indexed.entries().size(), 1u);
}

// Refuses the file write that follows `allowed` successful ones, and can interrupt the batch instead.
struct RefusedWrite {
    // The hook receives no context argument, so its settings are static. They are atomic so that
    // writes from several threads stay well defined.
    static inline std::atomic<int> allowed{0};
    static inline std::atomic<int> calls{0};
    static inline std::atomic<bool>* interrupt = nullptr;

    static bool write(const std::filesystem::path& target, std::span<const std::uint8_t> bytes, bool replace) {
        // fetch_add returns the count before this call. With allowed at 3, calls 0, 1 and 2 pass
        // and the fourth is the first one affected.
        if (calls.fetch_add(1) >= allowed.load()) {
            if (interrupt == nullptr) return false;
            // The flag goes up but the write below still runs, so the file in hand is completed
            // and the batch has to notice the flag by itself.
            interrupt->store(true);
        }
        return tl::writeFileAtomically(target, bytes, replace);
    }
};

class MorvRenderSeedsPartWay : public ::testing::Test {
  protected:
    // Static values outlive a test, so each test starts from fresh ones: three writes pass and the
    // next is refused.
    void SetUp() override {
        RefusedWrite::calls.store(0);
        RefusedWrite::allowed.store(3);
        RefusedWrite::interrupt = nullptr;
        render::batchFileWrite = RefusedWrite::write;
    }
    // Puts the real writer back, so tests outside this fixture are not affected.
    void TearDown() override { render::batchFileWrite = tl::writeFileAtomically; }

    // Every file left is whole, none is a temporary one, and there is no index.
    void expectOnlyWholeFiles(const TempFolder& folder, const Outcome& r) {
        EXPECT_EQ(r.code, render::exitFailed);
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_FALSE(std::filesystem::exists(folder / "index.csv"));
        std::size_t whole = 0;
        // The bound must match the "1-40" that both callers pass, or files would go uncounted.
        for (std::uint32_t seed = 1; seed <= 40; ++seed) {
            if (!std::filesystem::exists(folder / nameOf(seed))) continue;
            EXPECT_TRUE(readBytes(folder / nameOf(seed)) == singleRun(seed)) << seed;
            EXPECT_NE(r.err.find(nameOf(seed)), std::string::npos) << "named as written: " << r.err;
            ++whole;
        }
        // The first three writes pass in both tests. After an interruption more may finish, so
        // only a lower bound holds, and fewer than 40 shows that the batch stopped early.
        EXPECT_GE(whole, 3u);
        EXPECT_LT(whole, 40u);
        // A temporary or differently named file would make the folder hold more entries than the
        // seeds counted above.
        EXPECT_EQ(folder.entries().size(), whole) << "nothing but the whole files";
    }
};

TEST_F(MorvRenderSeedsPartWay, ARefusedFileStopsTheBatch) {
    TempFolder folder;
    const Outcome r = runSeeds("1-40", folder.path());
    EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
    expectOnlyWholeFiles(folder, r);
}

TEST_F(MorvRenderSeedsPartWay, AnInterruptionLeavesOnlyWholeFiles) {
    TempFolder folder;
    std::atomic<bool> interrupted{false};
    // The hook raises the same flag that the console hands to the tool, so the interruption comes
    // during the fourth write.
    RefusedWrite::interrupt = &interrupted;
    const Outcome r = runSeeds("1-40", folder.path(), {&interrupted, false});
    EXPECT_NE(r.err.find("interrupted; wrote "), std::string::npos) << r.err;
    expectOnlyWholeFiles(folder, r);
}

TEST_F(MorvRenderSeedsPartWay, AnInterruptionBeforeTheFirstFileWritesNothing) {
    TempFolder folder;
    // The flag is up before the run starts, so the batch ends before any write, yet still counts
    // as failed.
    std::atomic<bool> interrupted{true};
    const Outcome r = runSeeds("1-5", folder.path(), {&interrupted, false});
    EXPECT_EQ(r.code, render::exitFailed);
    EXPECT_NE(r.err.find("interrupted; no file was written"), std::string::npos) << r.err;
    EXPECT_TRUE(folder.entries().empty());
}

}  // namespace
