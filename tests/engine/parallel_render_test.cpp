// The render spread over the shared worker pool against the render on one thread, bit for bit, and
// the cancellation of a render whose bars run at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/effects.h"
#include "engine/render_steps.h"
#include "engine/renderer.h"
#include "engine/worker_pool.h"
#include "texture_settings.h"

namespace {

using tl::Settings;
using tl::Source;
using tl::SourceRef;
using tl::StereoFrame;
using Clock = std::chrono::steady_clock;
using testing_textures::heaviest;
using testing_textures::styled;

// Lets the pool help with `helpers` threads (-1: all it may have) while it lives.
class Helpers {
  public:
    // The lease is declared before `saved`, so it is taken first and the limit is read with the
    // lease held. With -1 the limit is set to the value just read and so stays as it was; 0 leaves
    // the work to the calling thread.
    explicit Helpers(int helpers = -1) : saved(tl::poolHelperLimit()) {
        tl::setPoolHelperLimit(helpers < 0 ? saved : helpers);
    }
    // The body runs before the members are destroyed, so the limit is back in place while the
    // lease is still held. Nested or repeated use thus leaves the limit as it was found.
    ~Helpers() { tl::setPoolHelperLimit(saved); }

  private:
    // Must stay above `saved`: members are built in this order and destroyed in the reverse one.
    tl::PoolLease lease;
    int saved;
};

// Asks the limit and not the pool, so a test can decide to skip before it takes a lease.
bool hasHelpers() {
    return tl::poolHelperLimit() > 0;
}

// Analysis works on the source in place, so the frames are moved in and may come out scaled. A
// refused source is reported with EXPECT, since ASSERT cannot be used in a function that returns a
// value.
SourceRef analysed(std::vector<StereoFrame> frames) {
    auto source = std::make_shared<Source>();
    source->frames = std::move(frames);
    EXPECT_TRUE(tl::analyseSource(*source));
    return source;
}

// Decaying clicks every 4000 frames: a source with onsets.
SourceRef clicks() {
    // 96 000 frames hold 24 clicks. Each decays by a factor of e every 30 frames, so 300 frames in
    // it is under 1/20 000 of its start and the rest of the 4000 is near silence.
    std::vector<StereoFrame> f(96000);
    for (std::size_t i = 0; i < f.size(); ++i) {
        const double tone =
            std::sin(static_cast<double>(i) * 0.05) * std::exp(-static_cast<double>(i % 4000) / 30.0);
        f[i] = {static_cast<float>(0.9 * tone), static_cast<float>(-0.7 * tone)};
    }
    return analysed(std::move(f));
}

// Noise hashed from the frame's index, so it is the same on every run. The right channel flips
// every other bit of the index and gets values of its own.
SourceRef dense(std::size_t frames) {
    std::vector<StereoFrame> f(frames);
    for (std::size_t i = 0; i < frames; ++i)
        f[i] = {tl::unitRandom(static_cast<std::uint32_t>(i)) - 0.5f,
                tl::unitRandom(static_cast<std::uint32_t>(i) ^ 0x55555555u) - 0.5f};
    return analysed(std::move(f));
}

// Sections of a frame or two, as only an unanalysed source can have.
SourceRef tiny(std::size_t frames) {
    // Skips analyseSource, which would refuse so few frames, and builds the overview by hand,
    // since the render takes its dry level from it.
    auto source = std::make_shared<Source>();
    for (std::size_t i = 0; i < frames; ++i)
        source->frames.push_back(
            {0.1f * static_cast<float>(i % 7) - 0.3f, 0.05f * static_cast<float>(i % 5)});
    tl::buildOverview(source->frames, source->overview);
    return source;
}

// The source is a shared reference, so copying cases, as the two halves of the table do, copies no
// frames.
struct Case {
    std::string name;
    Settings settings;
    SourceRef source;
};

// Every style at every bar count come first in the table.
constexpr std::ptrdiff_t styleAndLengthCases = tl::styleCount * 5;

// The order matters: the two table tests split it at styleAndLengthCases. A bar count added to the
// first loop needs the 5 in that constant changed too, while a case added at the end needs
// nothing.
std::vector<Case> textures() {
    const SourceRef glass = tl::builtInSource();
    const SourceRef onsets = clicks();
    const SourceRef noise = dense(70001);
    std::vector<Case> cases;
    for (int style = 0; style < tl::styleCount; ++style) {
        for (int bars : {1, 2, 4, 8, 16}) {
            const std::string name = std::string(tl::styleNames[static_cast<std::size_t>(style)]) + " " +
                                     std::to_string(bars) + " bars";
            // The tempo falls as the bars grow: 1 bar runs at 285 BPM and 16 bars at 60, which
            // gives loops from about 40 000 to 3 072 000 frames. Even styles read the glass, odd
            // ones the clicks.
            cases.push_back(
                {name, styled(style, bars, 300.0 - 15.0 * bars), style % 2 == 0 ? glass : onsets});
        }
    }
    cases.push_back({"defaults", Settings{}, glass});
    Settings heavy = heaviest();
    heavy.tempo = 100.0;  // the heaviest grains at a lighter length, which sanitizer runs can afford
    cases.push_back({"heaviest grains", heavy, glass});
    for (int style : {0, 2}) {
        Settings legacy = styled(style, 8, 160.0);
        // Without mapping, the bars meet without join fades.
        legacy.mapped = 0;
        cases.push_back({"legacy " + std::to_string(style), legacy, style == 0 ? glass : onsets});
    }
    Settings varied = styled(0, 8, 133.3);
    varied.barSeeds[3] = 99;
    varied.barSeeds[6] = 123456;
    tl::setSeed(varied, 31337);
    cases.push_back({"stored order and bar seeds", varied, glass});
    for (float value : {0.0f, 1.0f}) {
        for (int style : {1, 3}) {
            Settings s = styled(style, 4, 90.0);
            s.dials.fill(value);
            cases.push_back(
                {"all dials " + std::to_string(int(value)) + " style " + std::to_string(style), s, noise});
        }
    }
    Settings hashed = styled(2, 16, 211.0);
    // Fixed hash inputs give each dial its own value, the same on every run, so the dials are
    // neither at their ends nor at a style's defaults.
    for (int d = 0; d < tl::dialCount; ++d)
        hashed.dials[static_cast<std::size_t>(d)] = tl::unitRandom(4242u + static_cast<std::uint32_t>(d));
    cases.push_back({"hashed glitch", hashed, onsets});
    Settings dry = styled(0, 4, 122.0);
    dry.dials[static_cast<std::size_t>(tl::Dial::Delay)] = 0.001f;
    cases.push_back({"no delay", dry, glass});
    dry.dials[static_cast<std::size_t>(tl::Dial::Reverb)] = 0.0f;
    cases.push_back({"no effects", dry, noise});
    // 64 frames over 16 bars leave 4 source frames for a bar.
    cases.push_back({"shortest source 16 bars", styled(0, 16, 250.0), dense(64)});
    cases.push_back({"16 frames in 16 bars", styled(2, 16, 200.0), tiny(16)});
    // 24 frames over 16 bars are 1.5 a bar, so the sections differ in length: one frame or two.
    cases.push_back({"24 frames in 16 bars", styled(1, 16, 200.0), tiny(24)});
    // Analysis does not let silence through, so this source is put together by hand as well.
    auto silence = std::make_shared<Source>();
    silence->frames.assign(1000, StereoFrame{0.0f, 0.0f});
    tl::buildOverview(silence->frames, silence->overview);
    cases.push_back({"silent source", styled(0, 4, 122.0), silence});
    return cases;
}

// Compares bytes, not values: 0.0 and -0.0 count as different. The sizes are compared first, so
// memcmp never reads past the shorter loop. Generation and source agree only if both renders were
// given the same ones.
bool sameLoops(const tl::Loop& a, const tl::Loop& b) {
    return a.frames.size() == b.frames.size() &&
           std::memcmp(a.frames.data(), b.frames.data(), a.frames.size() * sizeof(StereoFrame)) == 0 &&
           std::memcmp(a.overview.data(), b.overview.data(), sizeof a.overview) == 0 &&
           std::memcmp(&a.dryLevel, &b.dryLevel, sizeof a.dryLevel) == 0 && a.generation == b.generation &&
           a.source == b.source;
}

// The caller must not hold a lease: the first render of each case is the single-thread one just
// because no Helpers lives yet.
void expectParallelRendersMatch(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        ASSERT_TRUE(tl::isValid(c.settings)) << c.name;
        const tl::LoopRef single = tl::renderTexture(c.settings, c.source, 9);
        ASSERT_TRUE(single) << c.name;
        // All helpers, some and a few, so that the bars land on threads in different orders and are
        // split into different numbers of parts.
        for (int helpers : {-1, 7, 2}) {
            // Ends with each pass and puts the limit back, so the next pass starts from the
            // machine's own limit.
            const Helpers pool(helpers);
            // Shows that the pool really takes part whenever the limit allows it; otherwise two
            // single-thread renders could be compared unnoticed.
            ASSERT_EQ(tl::poolHasHelpers(), hasHelpers());
            const tl::LoopRef parallel = tl::renderTexture(c.settings, c.source, 9);
            ASSERT_TRUE(parallel) << c.name;
            EXPECT_TRUE(sameLoops(*single, *parallel)) << c.name << " with " << helpers << " helpers";
        }
    }
}

// In two halves, so that a sharded run can take them on two processes.
TEST(ParallelRender, EveryStyleAndLengthMatchesTheSingleThreadRenderBitForBit) {
    const std::vector<Case> cases = textures();
    // Takes the cases before the split; the next test starts exactly there, so none is missed or
    // rendered twice.
    expectParallelRendersMatch({cases.begin(), cases.begin() + styleAndLengthCases});
}

TEST(ParallelRender, TheOtherTexturesMatchTheSingleThreadRenderBitForBit) {
    const std::vector<Case> cases = textures();
    expectParallelRendersMatch({cases.begin() + styleAndLengthCases, cases.end()});
}

// A loop's frames go back to the pool when it ends, and the next render of a similar length writes
// into them: every frame is written again, whatever an earlier loop left there.
TEST(ParallelRender, FramesLeftOverFromAnEarlierLoopAreAllWrittenAgain) {
    const SourceRef glass = tl::builtInSource();
    // 16 bars of 4 beats at 0.3 s and 48 000 frames a second. The later steps need 921 600, 768
    // 000 or 837 818 frames, so all of them fit into the first step's frames.
    const std::size_t room = 921600;  // 16 bars at 200 BPM
    const struct {
        const char* name;
        int helpers;
        int style;
        int bars;
        double tempo;
    } steps[] = {
        {"16 bars in fresh frames", -1, 0, 16, 200.0},
        {"16 bars in another texture's frames", -1, 2, 16, 200.0},
        {"768 000 frames on one thread, in the 16 bars' room", 0, 1, 8, 120.0},
        {"837 818 frames there, cleared on from 768 000", -1, 3, 16, 220.0},
        {"the same with two helpers", 2, 0, 16, 220.0},
    };
    std::vector<tl::LoopRef> single;  // rendered first, without a lease, so that they keep no frames
    for (const auto& step : steps)
        single.push_back(tl::renderTexture(styled(step.style, step.bars, step.tempo), glass, 3));
    // Declared outside the loop, so it outlives each step's Helpers and loop. If the last lease
    // ended between steps, no frames would be kept for the next one.
    const tl::PoolLease lease;  // keeps the frames from one step to the next
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        const Helpers pool(steps[i].helpers);
        const tl::LoopRef loop =
            tl::renderTexture(styled(steps[i].style, steps[i].bars, steps[i].tempo), glass, 3);
        ASSERT_TRUE(loop && single[i]) << steps[i].name;
        EXPECT_TRUE(sameLoops(*single[i], *loop)) << steps[i].name;
        // Capacity, not size: a shorter loop with the first step's room shows that it got the used
        // frames and not new ones.
        EXPECT_EQ(loop->frames.capacity(), room) << steps[i].name;
    }
}

TEST(ParallelRender, GrainStageMatchesTheSingleThreadStage) {
    for (const Case& c : textures()) {
        const tl::GrainPlan plan = tl::planGrains(c.settings);
        const auto n = static_cast<std::size_t>(plan.loopFrames);
        std::vector<StereoFrame> single(n, StereoFrame{0.0f, 0.0f});
        // Rendered before this case's Helpers exists, so on one thread. The null counter means
        // nothing can cancel it.
        ASSERT_TRUE(tl::renderGrains(plan, c.settings, *c.source, single, 0, nullptr)) << c.name;
        const Helpers pool;
        std::vector<StereoFrame> cleared(n, StereoFrame{0.0f, 0.0f});
        ASSERT_TRUE(tl::renderGrains(plan, c.settings, *c.source, cleared, 0, nullptr)) << c.name;
        EXPECT_EQ(0, std::memcmp(single.data(), cleared.data(), n * sizeof(StereoFrame))) << c.name;
    }
}

TEST(ParallelRender, DelayFromACopyMatchesTheDelayInPlace) {
    const SourceRef noise = dense(5000);
    // Up to 1000 frames fit into one piece of 7777, while 18 000 are cut into 7777, 7777 and 2446.
    // The shortest loops are also far shorter than a beat.
    for (std::size_t frames : {1u, 2u, 5u, 1000u, 18000u, 36001u, 200003u}) {
        for (double beat : {24000.0, 70000.0, 333.0}) {
            std::vector<StereoFrame> dry(frames);
            // 7 and 5000 share no factor, so the steps of 7 visit every noise frame before one
            // repeats.
            for (std::size_t i = 0; i < frames; ++i) dry[i] = noise->frames[(i * 7) % noise->frames.size()];
            std::vector<StereoFrame> inPlace = dry;
            // Reverb at 0 leaves the delay as the one effect at work.
            tl::applyTextureEffects(inPlace, 0.8f, 0.0f, beat);
            // Filled with ones, not zeros, so that a frame left out, or added to instead of set,
            // shows up in the comparison.
            std::vector<StereoFrame> copied(frames, StereoFrame{1.0f, 1.0f});
            // In uneven pieces, as the parallel render cuts them.
            for (std::size_t first = 0; first < frames; first += 7777)
                tl::writeDelayed(dry, copied, 0.8f, beat, static_cast<std::int64_t>(first),
                                 static_cast<std::int64_t>(std::min(first + 7777, frames)));
            EXPECT_EQ(0, std::memcmp(inPlace.data(), copied.data(), frames * sizeof(StereoFrame)))
                << frames << " frames, beat " << beat;
        }
    }
}

TEST(ParallelRender, GlassMalletMatchesTheSingleThreadBuild) {
    const SourceRef single = tl::makeGlassMallet();
    const Helpers pool;
    const SourceRef parallel = tl::makeGlassMallet();
    // Must hold before the memcmp below, which reads the single build's length from both.
    ASSERT_EQ(single->frames.size(), parallel->frames.size());
    EXPECT_EQ(0, std::memcmp(single->frames.data(), parallel->frames.data(),
                             single->frames.size() * sizeof(StereoFrame)));
    EXPECT_EQ(0, std::memcmp(single->overview.data(), parallel->overview.data(), sizeof single->overview));
    EXPECT_EQ(single->onsets, parallel->onsets);
    EXPECT_EQ(parallel->name, "Glass garden");
}

// The analysis in pieces on the pool against the analysis on one thread.
TEST(ParallelRender, SourceAnalysisMatchesTheSingleThreadAnalysis) {
    // `clickEvery` 0 gives no clicks and is tested before the modulo; 1 makes every frame loud;
    // 9000 makes 30 frames in 9000 loud. The rest lies at 0.002 of the level. Level 3 peaks near
    // 1.5, beyond full scale, so the analysis has to scale it.
    const auto frames = [](std::size_t n, float level, std::size_t clickEvery) {
        std::vector<StereoFrame> f(n);
        for (std::size_t i = 0; i < n; ++i) {
            const float noise = tl::unitRandom(static_cast<std::uint32_t>(i)) - 0.5f;
            const bool click = clickEvery != 0 && i % clickEvery < 30;
            f[i] = {level * noise * (click ? 1.0f : 0.002f), -0.7f * level * noise * (click ? 1.0f : 0.002f)};
        }
        return f;
    };
    // Changes the right channel of one frame only, so a check of the left channel alone would miss
    // it.
    const auto with = [](std::vector<StereoFrame> f, std::size_t at, float value) {
        f[at].right = value;
        return f;
    };
    const struct {
        const char* name;
        std::vector<StereoFrame> frames;
    } cases[] = {
        {"30 s, scaled down, with onsets", frames(tl::maxSourceFrames, 3.0f, 9000)},
        {"30 s, loud in every block", frames(tl::maxSourceFrames, 0.5f, 1)},
        {"an odd length with onsets", frames(123457, 0.9f, 5000)},
        {"the shortest source", frames(tl::minSourceFrames, 0.9f, 0)},
        {"a NaN in the last piece", with(frames(200000, 0.9f, 5000), 199999, std::nanf(""))},
        {"infinity in the first piece", with(frames(200000, 0.9f, 5000), 3, INFINITY)},
        {"silence", std::vector<StereoFrame>(50000, StereoFrame{0.0f, 0.0f})},
        {"one frame too many", frames(tl::maxSourceFrames + 1, 0.9f, 0)},
    };
    for (const auto& c : cases) {
        Source single;
        // Each run gets its own copy, as the analysis changes the frames in place.
        single.frames = c.frames;
        const bool singleAccepted = tl::analyseSource(single);
        const Helpers pool;
        Source parallel;
        parallel.frames = c.frames;
        // The verdicts are compared with each other, so a bad value found in just one piece must
        // refuse the whole source, as on one thread.
        EXPECT_EQ(tl::analyseSource(parallel), singleAccepted) << c.name;
        if (!singleAccepted) continue;
        EXPECT_EQ(0, std::memcmp(single.frames.data(), parallel.frames.data(),
                                 single.frames.size() * sizeof(StereoFrame)))
            << c.name;
        EXPECT_EQ(0, std::memcmp(single.overview.data(), parallel.overview.data(), sizeof single.overview))
            << c.name;
        EXPECT_EQ(single.onsets, parallel.onsets) << c.name;
    }
}

// `lock` guards `finished` while bars run at once; the test reads it without the lock after
// renderGrains has returned.
struct Cancelling {
    std::atomic<std::uint64_t>* live;
    std::mutex lock;
    std::vector<int> finished;
};

// Called from whichever thread finished a bar. Testing for the first bar and recording it happen
// under one lock, so the counter is bumped exactly once, from 4 to 5.
void cancelAfterFirstBar(void* context, int bar) {
    auto* c = static_cast<Cancelling*>(context);
    const std::lock_guard guard(c->lock);
    if (c->finished.empty()) c->live->fetch_add(1);
    c->finished.push_back(bar);
}

TEST(ParallelRender, ABumpSkipsTheBarsNotYetStarted) {
    if (!hasHelpers()) GTEST_SKIP() << "one hardware thread: no helpers";
    const Settings s = heaviest();
    const SourceRef source = tl::builtInSource();
    const tl::GrainPlan plan = tl::planGrains(s);
    // Starts at zero, so a bar that no thread touched can be told from a rendered one below.
    std::vector<StereoFrame> frames(static_cast<std::size_t>(plan.loopFrames), StereoFrame{0.0f, 0.0f});
    const Helpers pool(2);  // three threads in all, so most of the sixteen bars are still waiting
    std::atomic<std::uint64_t> live{4};
    Cancelling cancelling{&live, {}, {}};
    EXPECT_FALSE(tl::renderGrains(plan, s, *source, frames, 4, &live, cancelAfterFirstBar, &cancelling));
    // Only the bars that were running when the first one finished complete; no bar starts afterwards.
    EXPECT_GE(cancelling.finished.size(), 1u);
    // With three threads at most two other bars are under way when the first one finishes.
    EXPECT_LE(cancelling.finished.size(), 3u);
    for (int bar = 0; bar < s.barCount; ++bar) {
        const tl::BarLayout layout = tl::barLayout(plan, s, *source, bar);
        const bool rendered = std::find(cancelling.finished.begin(), cancelling.finished.end(), bar) !=
                              cancelling.finished.end();
        const bool silent =
            std::all_of(frames.begin() + layout.outStart, frames.begin() + layout.outEnd,
                        [](const StereoFrame& f) { return f.left == 0.0f && f.right == 0.0f; });
        // Works both ways: a reported bar has sound, and an unreported one is all zero, so no bar
        // is left half written.
        EXPECT_EQ(silent, !rendered) << bar;
    }
}

// How far a cancelled render gets is checked exactly above, bar by bar; here a bump in the middle of
// the heaviest render, with every helper at work, abandons it.
TEST(ParallelRender, ABumpDuringTheHeaviestRenderAbandonsIt) {
    if (!hasHelpers()) GTEST_SKIP() << "one hardware thread: no helpers";
    const Settings s = heaviest();
    const SourceRef source = tl::builtInSource();
    const Helpers pool;
    const auto start = Clock::now();
    // Timed on this machine with the same settings, so that the sleep below scales with its speed:
    // a render of 500 ms is bumped after 50 ms.
    ASSERT_TRUE(tl::renderTexture(s, source, 1));
    const auto whole = Clock::now() - start;

    std::atomic<std::uint64_t> live{1};
    tl::LoopRef loop;
    // The thread writes `loop` and reads `live` by reference, so both are declared before it, and
    // `loop` is read only after the join.
    std::thread render([&] { loop = tl::renderTexture(s, source, 1, &live); });
    std::this_thread::sleep_for(whole / 10);  // inside the first bars
    live.fetch_add(1);
    render.join();
    EXPECT_FALSE(loop);
}

}  // namespace
