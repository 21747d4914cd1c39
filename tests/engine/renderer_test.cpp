/*
 * Holds the renderer to the plain reference render bit for bit, and to rules about bars, grains
 * and cancelling. Small makers supply the sources, and grainStage stops a render after its grains,
 * so that a test can look at single bars before effects and normalisation spread or scale them.
 * Later tests build grains by hand and write them alone, in pairs and in parts, where the sums
 * must come out the same. No test takes a lease on the worker pool, and the cancelling test relies
 * on bars that finish in order.
 */
#include "engine/renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/render_steps.h"
#include "render_reference.h"
#include "texture_settings.h"

namespace {

using tl::Settings;
using tl::Source;
using tl::SourceRef;
using tl::StereoFrame;

using testing_textures::styled;

// Short decaying clicks on a quiet bed, every 4000 frames: sparse enough to keep its onsets.
SourceRef clickTrack() {
    // 24 clicks in 96 000 frames, each starting at a multiple of 4000.
    auto source = std::make_shared<Source>();
    source->name = "clicks";
    source->frames.assign(96000, StereoFrame{0.0f, 0.0f});
    for (std::size_t i = 0; i < source->frames.size(); ++i) {
        const double t = static_cast<double>(i % 4000);
        // The sine runs on the whole index and the decay on the place within the click, so the
        // clicks start at different phases. The decay is a factor of e per 30 frames, so 300
        // frames in almost nothing is left.
        const double tone = std::sin(static_cast<double>(i) * 0.05) * std::exp(-t / 30.0);
        source->frames[i] = {static_cast<float>(0.9 * tone), static_cast<float>(-0.7 * tone)};
    }
    EXPECT_TRUE(tl::analyseSource(*source));
    return source;
}

// Exactly the least length that analysis accepts. The channels run at different rates, so a mix-up
// of left and right would change the result.
SourceRef shortest() {
    auto source = std::make_shared<Source>();
    source->frames.resize(tl::minSourceFrames);
    for (std::size_t i = 0; i < source->frames.size(); ++i)
        source->frames[i] = {static_cast<float>(std::sin(0.3 * static_cast<double>(i))),
                             static_cast<float>(std::cos(0.2 * static_cast<double>(i)))};
    EXPECT_TRUE(tl::analyseSource(*source));
    return source;
}

// Bypasses analysis, as only such a source can be silent or shorter than the minimum.
SourceRef unanalysed(std::size_t frames, StereoFrame fill) {
    // The overview is built by hand because the render reads the source's peak from it for the dry
    // level.
    auto source = std::make_shared<Source>();
    source->frames.assign(frames, fill);
    tl::buildOverview(source->frames, source->overview);
    return source;
}

// `n` counts frames, not bytes, and both sides must hold that many. With 0 the answer is true,
// which the checks before a loop's first bar rely on.
bool bitIdentical(const StereoFrame* a, const StereoFrame* b, std::size_t n) {
    return std::memcmp(a, b, n * sizeof(StereoFrame)) == 0;
}

// Sizes first, or the comparison would read past the end of the shorter one.
bool bitIdentical(const std::vector<StereoFrame>& a, const std::vector<StereoFrame>& b) {
    return a.size() == b.size() && bitIdentical(a.data(), b.data(), a.size());
}

// Plans and renders the grains without effects, DC removal or normalisation. The frames start at
// zero because grains are added to what is there, and without a live counter nothing can cancel
// the stage.
std::vector<StereoFrame> grainStage(const Settings& s, const Source& source) {
    const tl::GrainPlan plan = tl::planGrains(s);
    std::vector<StereoFrame> frames(static_cast<std::size_t>(plan.loopFrames), StereoFrame{0.0f, 0.0f});
    EXPECT_TRUE(tl::renderGrains(plan, s, source, frames, 0, nullptr));
    return frames;
}

// Compares values, so -0.0 is silent too, although bitIdentical would tell it from 0.0.
bool silent(const StereoFrame& f) {
    return f.left == 0.0f && f.right == 0.0f;
}

struct Case {
    std::string name;
    Settings settings;
    SourceRef source;
};

// Both reference comparisons run this table, so a new case is checked after the grains and after
// the whole render.
std::vector<Case> referenceCases() {
    std::vector<Case> cases;
    for (int style = 0; style < tl::styleCount; ++style)
        cases.push_back(
            {tl::styleNames[static_cast<std::size_t>(style)], styled(style), tl::builtInSource()});
    Settings legacy = styled(0);
    // Turns the join fades off, a path of its own through the grain stage.
    legacy.mapped = 0;
    cases.push_back({"legacy", legacy, tl::builtInSource()});
    Settings legacyGlitch = styled(2, 8, 140.0);
    legacyGlitch.mapped = 0;
    cases.push_back({"legacy glitch", legacyGlitch, tl::builtInSource()});
    cases.push_back({"one bar drone", styled(3, 1, 97.5), tl::builtInSource()});
    cases.push_back({"one bar rhythmic", styled(1, 1, 300.0), tl::builtInSource()});
    cases.push_back({"16 bars glitch", styled(2, 16, 300.0), tl::builtInSource()});
    cases.push_back({"16 bars atmospheric", styled(0, 16, 180.0), tl::builtInSource()});
    Settings varied = styled(0, 8, 133.3);
    varied.seed = 4711;
    varied.barSeeds[3] = 99;
    varied.barSeeds[6] = 123456;
    tl::setSeed(varied, 31337);
    cases.push_back({"stored order and bar seeds", varied, tl::builtInSource()});
    Settings zeros = styled(2, 4, 90.0);
    // Both ends of every dial are covered, here and in the next case, as limits and roundings tend
    // to differ there.
    zeros.dials.fill(0.0f);
    cases.push_back({"all dials 0", zeros, tl::builtInSource()});
    Settings ones = styled(3, 2, 61.0);
    ones.dials.fill(1.0f);
    cases.push_back({"all dials 1", ones, tl::builtInSource()});
    Settings glitchRepeats = styled(2, 4, 122.0);
    glitchRepeats.dials[0] = 1.0f;
    // Reverse at one half, so grains run both forward and backward from the onsets.
    glitchRepeats.dials[4] = 0.5f;
    cases.push_back({"onsets glitch", glitchRepeats, clickTrack()});
    cases.push_back({"onsets atmospheric", styled(0, 2, 100.0), clickTrack()});
    cases.push_back({"onsets rhythmic legacy",
                     [] {
                         // A lambda, as the settings need one more change after styled() has made
                         // them.
                         Settings s = styled(1, 4, 150.0);
                         s.mapped = 0;
                         return s;
                     }(),
                     clickTrack()});
    // The least source cut into the most bars gives the shortest sections that an analysed source
    // can have.
    cases.push_back({"shortest source 16 bars", styled(0, 16, 250.0), shortest()});
    cases.push_back({"shortest source 1 bar", styled(1, 1, 250.0), shortest()});
    // Sections of one and two frames, as only an unanalysed source can have.
    for (std::size_t frames : {16u, 24u}) {
        // 16 frames over 16 bars give one frame a section; 24 give 1.5, so some sections have one
        // frame and some two.
        auto tiny = std::make_shared<Source>();
        for (std::size_t i = 0; i < frames; ++i)
            tiny->frames.push_back(
                {0.1f * static_cast<float>(i % 7) - 0.3f, 0.05f * static_cast<float>(i % 5)});
        tl::buildOverview(tiny->frames, tiny->overview);
        cases.push_back({std::to_string(frames) + " frames in 16 bars", styled(2, 16, 200.0), tiny});
    }
    return cases;
}

TEST(Render, DefaultTexture) {
    const Settings defaults;
    const SourceRef source = tl::builtInSource();
    const tl::LoopRef loop = tl::renderTexture(defaults, source, 7);
    ASSERT_TRUE(loop);
    // Four bars of four beats at 122 BPM come to 377 704.9 frames at 48 000 a second, rounded to
    // the nearest.
    EXPECT_EQ(loop->frames.size(), 377705u);
    const tl::GrainPlan plan = tl::planGrains(defaults);
    // The default seed's order of the four bars. Only the first four entries are compared, as the
    // plan's order can have room for more bars.
    EXPECT_EQ(std::vector<int>(plan.order.begin(), plan.order.begin() + 4), (std::vector<int>{2, 0, 3, 1}));
    EXPECT_EQ(loop->generation, 7u);
    EXPECT_EQ(loop->source, source);
    EXPECT_EQ(loop->settings.seed, defaults.seed);
    EXPECT_EQ(loop->settings.dials, defaults.dials);

    // Starts just above zero so that the division below stays finite for a silent source.
    float sourcePeak = 1e-6f;
    for (const StereoFrame& b : source->overview) sourcePeak = std::max({sourcePeak, b.left, b.right});
    // A source peak of 0.5 gives 1.72, while one of 0.2 would give 4.3 and is held at 3. The
    // division is done in double and rounded to float at the end, as the comparison is exact.
    EXPECT_EQ(loop->dryLevel, static_cast<float>(std::min(0.86 / sourcePeak, 3.0)));

    float peak = 0.0f;
    for (const StereoFrame& f : loop->frames) peak = std::max({peak, std::fabs(f.left), std::fabs(f.right)});
    // Normalisation brings the loudest sample of either channel to 0.86.
    EXPECT_NEAR(peak, 0.86f, 1e-6f);

    tl::Overview overview;
    // Built again from the finished frames, so the loop's own must describe them after effects and
    // normalisation, not before.
    tl::buildOverview(loop->frames, overview);
    EXPECT_TRUE(bitIdentical(overview.data(), loop->overview.data(), overview.size()));
}

TEST(Render, SameSnapshotRendersBitIdentically) {
    for (const Case& c : {Case{"default", Settings{}, tl::builtInSource()},
                          Case{"glitch onsets", styled(2, 8, 170.0), clickTrack()}}) {
        // The two renders have different generations, so just the frames and the overviews are
        // compared.
        const tl::LoopRef first = tl::renderTexture(c.settings, c.source, 1);
        const tl::LoopRef second = tl::renderTexture(c.settings, c.source, 2);
        ASSERT_TRUE(first && second) << c.name;
        EXPECT_TRUE(bitIdentical(first->frames, second->frames)) << c.name;
        EXPECT_TRUE(bitIdentical(first->overview.data(), second->overview.data(), tl::overviewBuckets))
            << c.name;
    }
}

TEST(Render, GrainStageMatchesThePlainAlgorithm) {
    for (const Case& c : referenceCases()) {
        ASSERT_TRUE(tl::isValid(c.settings)) << c.name;
        // Without effects or normalisation, a difference here lies in the planning, drawing or
        // writing of the grains.
        EXPECT_TRUE(bitIdentical(grainStage(c.settings, *c.source), reference::grains(c.settings, *c.source)))
            << c.name;
    }
}

TEST(Render, WholeRenderMatchesThePlainAlgorithm) {
    for (const Case& c : referenceCases()) {
        const tl::LoopRef loop = tl::renderTexture(c.settings, c.source, 3);
        ASSERT_TRUE(loop) << c.name;
        // If this fails while the grain stage matches, the difference came in with the effects,
        // the DC removal or the normalisation.
        EXPECT_TRUE(bitIdentical(loop->frames, reference::render(c.settings, *c.source))) << c.name;
    }
}

// Checked on the grain stage, because delay and reverb carry a bar's sound past its end and
// normalisation can rescale the whole loop when one bar changes.
TEST(Render, BarSeedChangesOnlyItsOwnBar) {
    // The bars include the first of 8, the last of 16 and the last of 2, so both ends of a loop
    // are covered.
    const struct {
        Settings settings;
        int bar;
    } cases[] = {{styled(0), 2}, {styled(2, 8), 0}, {styled(3, 16, 200.0), 15}, {styled(1, 2), 1}};
    for (const auto& c : cases) {
        const SourceRef source = tl::builtInSource();
        Settings varied = c.settings;
        varied.barSeeds[static_cast<std::size_t>(c.bar)] = 424242;
        const std::vector<StereoFrame> before = grainStage(c.settings, *source);
        const std::vector<StereoFrame> after = grainStage(varied, *source);
        const tl::GrainPlan plan = tl::planGrains(c.settings);
        // The bounds come from the unchanged settings and are used for both renders.
        const tl::BarLayout layout = tl::barLayout(plan, c.settings, *source, c.bar);
        const auto outStart = static_cast<std::size_t>(layout.outStart);
        const auto outEnd = static_cast<std::size_t>(layout.outEnd);
        SCOPED_TRACE(c.settings.barCount);
        // For bar 0 there is nothing in front, so this holds with a length of 0.
        EXPECT_TRUE(bitIdentical(before.data(), after.data(), outStart));
        EXPECT_TRUE(bitIdentical(before.data() + outEnd, after.data() + outEnd, before.size() - outEnd));
        // Without this the test would also pass if bar seeds had no effect at all.
        EXPECT_FALSE(bitIdentical(before.data() + outStart, after.data() + outStart, outEnd - outStart));
    }
}

TEST(Render, MappedGrainsStayInsideTheirBar) {
    // Set when a first grain is seen near its bar's end, to show that the wrapping case really
    // came up.
    bool sawWrappedOnset = false;
    for (int style = 0; style < tl::styleCount; ++style) {
        for (int bars : {1, 2, 4, 8, 16}) {
            // At 77 BPM a bar is 149 610.39 frames, so bar edges have to be rounded and a frame
            // too many or too few would show.
            const Settings s = styled(style, bars, 77.0);
            const SourceRef source = tl::builtInSource();
            const tl::GrainPlan plan = tl::planGrains(s);
            for (int b = 0; b < bars; ++b) {
                const tl::BarGrains drawn = tl::drawBarGrains(plan, s, *source, b);
                const tl::BarLayout& layout = drawn.layout;
                // The first grain is read below, so there must be one.
                ASSERT_GT(drawn.count, 0);
                for (int i = 0; i < drawn.count; ++i) {
                    const std::int64_t w = drawn.grains[static_cast<std::size_t>(i)].writeStart;
                    // The end is excluded: a grain that starts at outEnd would already belong to
                    // the next bar.
                    ASSERT_GE(w, layout.outStart);
                    ASSERT_LT(w, layout.outEnd);
                }
                // A free-style first grain jittered before its bar starts near the bar's end.
                if (!plan.stepStyle && drawn.grains[0].writeStart > (layout.outStart + layout.outEnd) / 2)
                    sawWrappedOnset = true;

                // New frames for every bar, so a sound outside the bounds can only come from this
                // bar.
                std::vector<StereoFrame> frames(static_cast<std::size_t>(plan.loopFrames),
                                                StereoFrame{0.0f, 0.0f});
                tl::renderBar(plan, s, *source, b, frames);
                for (std::int64_t f = 0; f < plan.loopFrames; ++f) {
                    if (f >= layout.outStart && f < layout.outEnd) continue;
                    ASSERT_TRUE(silent(frames[static_cast<std::size_t>(f)]))
                        << "style " << style << " bars " << bars << " bar " << b << " frame " << f;
                }
            }
        }
    }
    // If no grain had wrapped, the checks above would have passed without testing the wrap.
    EXPECT_TRUE(sawWrappedOnset);
}

TEST(Render, JoinFadesOnlyBetweenMappedBars) {
    const SourceRef source = tl::builtInSource();
    Settings mapped = styled(3, 4);
    mapped.dials[0] = 1.0f;
    const std::vector<StereoFrame> frames = grainStage(mapped, *source);
    const tl::GrainPlan plan = tl::planGrains(mapped);
    for (int b = 0; b < 4; ++b) {
        const tl::BarLayout layout = tl::barLayout(plan, mapped, *source, b);
        // The fades reach exactly zero on a bar's first and last frame, so neighbouring bars meet
        // in silence.
        EXPECT_TRUE(silent(frames[static_cast<std::size_t>(layout.outStart)])) << b;
        EXPECT_TRUE(silent(frames[static_cast<std::size_t>(layout.outEnd - 1)])) << b;
        // 96 frames are 2 ms at 48 000 a second; by then the fade has to let the sound through.
        EXPECT_FALSE(silent(frames[static_cast<std::size_t>(layout.outStart + 96)])) << b;
    }

    Settings legacy = mapped;
    legacy.mapped = 0;
    Settings oneBar = mapped;
    // A single bar runs into its own start, so there is no join to fade even though it is mapped.
    oneBar.barCount = 1;
    for (const Settings& s : {legacy, oneBar}) {
        const std::vector<StereoFrame> unfaded = grainStage(s, *source);
        const tl::GrainPlan p = tl::planGrains(s);
        for (int b = 0; b < s.barCount; ++b) {
            // Multiplied first and rounded once, so that the error does not add up from bar to
            // bar.
            const auto start = static_cast<std::size_t>(std::llround(b * p.bar));
            EXPECT_FALSE(silent(unfaded[start])) << s.barCount << " bars, bar " << b;
            // Bar 0 has no frame before it, and `start - 1` would wrap round to a huge index.
            if (start > 0) {
                EXPECT_FALSE(silent(unfaded[start - 1])) << s.barCount << " bars, bar " << b;
            }
        }
        // The loop's last frame comes right before bar 0 on the next pass, so this is the check
        // that bar 0 skipped.
        EXPECT_FALSE(silent(unfaded.back()));
    }
}

TEST(Render, ShortestSourceRendersAtEveryBarCount) {
    const SourceRef source = shortest();
    for (int style = 0; style < tl::styleCount; ++style) {
        for (int bars : {1, 2, 4, 8, 16}) {
            const Settings s = styled(style, bars);
            const tl::LoopRef loop = tl::renderTexture(s, source, 1);
            ASSERT_TRUE(loop) << style << " " << bars;
            // A loop's length follows from the settings alone, however short the source is.
            ASSERT_EQ(loop->frames.size(), static_cast<std::size_t>(tl::loopFrameCount(s)));
            float peak = 0.0f;
            for (const StereoFrame& f : loop->frames) {
                // Needed beside the peak check: std::max would pass over a NaN and leave the peak
                // looking right.
                ASSERT_TRUE(std::isfinite(f.left) && std::isfinite(f.right));
                peak = std::max({peak, std::fabs(f.left), std::fabs(f.right)});
            }
            EXPECT_NEAR(peak, 0.86f, 1e-6f);
        }
    }
}

// A refused render gives a null loop.
TEST(Render, RefusesWhatCannotBeRendered) {
    const Settings valid = styled(0, 16);
    EXPECT_FALSE(tl::renderTexture(valid, nullptr, 1));
    // 15 frames cannot give each of 16 bars a frame of its own. 16 frames are just enough, and so
    // are 8 for eight bars, as the next lines show.
    EXPECT_FALSE(tl::renderTexture(valid, unanalysed(15, {0.5f, 0.5f}), 1));
    EXPECT_TRUE(tl::renderTexture(valid, unanalysed(16, {0.5f, 0.5f}), 1));
    Settings eight = styled(0, 8);
    EXPECT_TRUE(tl::renderTexture(eight, unanalysed(8, {0.5f, 0.5f}), 1));
    Settings invalid = valid;
    invalid.barCount = 3;
    EXPECT_FALSE(tl::renderTexture(invalid, tl::builtInSource(), 1));
    // Starts again from valid settings, so that the dial is the one thing wrong.
    invalid = valid;
    // Dials run from 0 to 1; anything above is refused, not clamped.
    invalid.dials[4] = 1.5f;
    EXPECT_FALSE(tl::renderTexture(invalid, tl::builtInSource(), 1));
}

TEST(Render, SilentSourceGivesAnAllZeroLoop) {
    const tl::LoopRef loop = tl::renderTexture(styled(1, 2), unanalysed(5000, {0.0f, 0.0f}), 1);
    ASSERT_TRUE(loop);
    ASSERT_EQ(loop->frames.size(), static_cast<std::size_t>(tl::loopFrameCount(styled(1, 2))));
    // A silent loop has no peak to scale by; a NaN from a division by zero would fail here, as it
    // does not equal 0.
    for (const StereoFrame& f : loop->frames) ASSERT_TRUE(silent(f));
    for (const StereoFrame& b : loop->overview) ASSERT_TRUE(silent(b));
    // The source's peak is held at 1e-6 or more, which would give 860 000, and the cap brings that
    // down to 3.
    EXPECT_EQ(loop->dryLevel, 3.0f);
}

// Draws the grains of all bars, in bar order, without rendering them. Only the first `count`
// entries of a bar's array are taken, as the rest are not grains of that bar.
std::vector<tl::Grain> allGrains(const Settings& s, const Source& source) {
    const tl::GrainPlan plan = tl::planGrains(s);
    std::vector<tl::Grain> grains;
    for (int b = 0; b < s.barCount; ++b) {
        const tl::BarGrains drawn = tl::drawBarGrains(plan, s, source, b);
        grains.insert(grains.end(), drawn.grains.begin(), drawn.grains.begin() + drawn.count);
    }
    return grains;
}

TEST(Render, ReverseZeroNeverAndOneAlwaysPlaysBackward) {
    for (int style = 0; style < tl::styleCount; ++style) {
        for (float reverse : {0.0f, 1.0f}) {
            Settings s = styled(style, 8);
            s.dials[4] = reverse;
            const std::vector<tl::Grain> grains = allGrains(s, *tl::builtInSource());
            ASSERT_FALSE(grains.empty());
            // The sign of the rate is the direction. The two sides are compared as booleans, so 0
            // must give no backward grain and 1 no forward one.
            for (const tl::Grain& g : grains) ASSERT_EQ(g.rate < 0.0, reverse == 1.0f) << style;
        }
        // In between, both directions occur.
        Settings half = styled(style, 8);
        half.dials[4] = 0.5f;
        const std::vector<tl::Grain> grains = allGrains(half, *tl::builtInSource());
        EXPECT_TRUE(
            std::any_of(grains.begin(), grains.end(), [](const tl::Grain& g) { return g.rate < 0.0; }));
        EXPECT_TRUE(
            std::any_of(grains.begin(), grains.end(), [](const tl::Grain& g) { return g.rate > 0.0; }));
    }
}

TEST(Render, GrainsStartJustBeforeAnOnsetOfTheirSection) {
    const SourceRef clicks = clickTrack();
    // 96 000 frames in four sections have six clicks each. The check below needs an onset in every
    // section, or a grain would have nothing to start at.
    ASSERT_GT(clicks->onsets.size(), 10u);
    for (int style = 0; style < tl::styleCount; ++style) {
        for (bool mapped : {true, false}) {
            Settings s = styled(style, 4);
            s.mapped = mapped ? 1 : 0;
            const float attack = s.dials[6];
            const tl::GrainPlan plan = tl::planGrains(s);
            for (int b = 0; b < 4; ++b) {
                const tl::BarGrains drawn = tl::drawBarGrains(plan, s, *clicks, b);
                for (int i = 0; i < drawn.count; ++i) {
                    const tl::Grain& g = drawn.grains[static_cast<std::size_t>(i)];
                    // With an attack dial of 0.5, a period of 4000 and rate 1 the lead is 0.35 x
                    // 4000 = 1400 frames before the onset. At rate -1 it is -1400, so the grain
                    // starts 1400 frames after the onset and plays back towards it.
                    const double lead = (0.3 * attack + 0.2) * static_cast<double>(g.period) * g.rate;
                    const bool snapped =
                        std::any_of(clicks->onsets.begin(), clicks->onsets.end(), [&](std::int32_t onset) {
                            // Positions count from the section's start and may be negative when
                            // the onset lies closer to it than the lead. The comparison is exact,
                            // so onset, section start and lead have to be subtracted in this same
                            // order.
                            return onset >= static_cast<std::int64_t>(drawn.layout.start) &&
                                   onset < static_cast<std::int64_t>(drawn.layout.end) &&
                                   g.position == static_cast<double>(onset) -
                                                     static_cast<double>(drawn.layout.start) - lead;
                        });
                    ASSERT_TRUE(snapped) << "style " << style << " bar " << b << " grain " << i;
                }
            }
        }
    }
    // Without onsets a forward grain reads from its scattered position inside the section.
    Settings forward = styled(0, 4);
    // Reverse at 0, as the range below is expected of forward grains.
    forward.dials[4] = 0.0f;
    const SourceRef dense = tl::builtInSource();
    // With an onset in the source the grains would snap to it instead of keeping their scattered
    // positions.
    ASSERT_TRUE(dense->onsets.empty());
    const tl::GrainPlan plan = tl::planGrains(forward);
    for (int b = 0; b < 4; ++b) {
        const tl::BarGrains drawn = tl::drawBarGrains(plan, forward, *dense, b);
        // The section's length in frames; a position equal to it would already lie outside.
        const auto u = static_cast<double>(drawn.layout.end - drawn.layout.start);
        for (int i = 0; i < drawn.count; ++i) {
            EXPECT_GE(drawn.grains[static_cast<std::size_t>(i)].position, 0.0);
            EXPECT_LT(drawn.grains[static_cast<std::size_t>(i)].position, u);
        }
    }
}

TEST(Render, GrainLengthLimits) {
    // One bar at 300 BPM is 38 400 frames, the whole loop. At 40 BPM a bar is 288 000 frames: 1.95
    // times a sixteenth of it is 35 100, and 1.95 times a thirty-second is 17 550.
    const struct {
        const char* name;
        Settings settings;
        std::int64_t length;
    } cases[] = {
        // The longest Drone grains are cut to the one-bar loop.
        {"drone cut to the loop", styled(3, 1, 300.0), 38400},
        // Step grains are limited to 1.95 steps: trunc(1.95 * 288000 / 16).
        {"rhythmic step limit", styled(1, 2, 40.0), 35100},
        {"glitch step limit", styled(2, 2, 40.0), 17550},
    };
    for (const auto& c : cases) {
        Settings s = c.settings;
        // The length dial at its top asks for more than the limit allows, so every grain must end
        // up at exactly the limit.
        s.dials[1] = 1.0f;
        for (const tl::Grain& g : allGrains(s, *tl::builtInSource())) ASSERT_EQ(g.length, c.length) << c.name;
    }
    // Glitch repeats split a grain into 2 to 4 periods of at least 24 frames.
    Settings glitch = styled(2, 8);
    int repeated = 0;
    for (const tl::Grain& g : allGrains(glitch, *tl::builtInSource())) {
        // A grain played once has a period equal to its length and gives 1; 12 000 frames with a
        // period of 3000 give 4.
        const std::int64_t repeats = g.length / g.period;
        ASSERT_TRUE(repeats >= 1 && repeats <= 4);
        ASSERT_GE(g.period, 24);
        if (repeats > 1) ++repeated;
    }
    // Otherwise the loop would pass without having seen a single repeat.
    EXPECT_GT(repeated, 0);
}

// No lock here: without a lease the bars run one after the other on the calling thread.
struct Bumper {
    std::atomic<std::uint64_t>* live;
    int atBar;
    std::vector<int> seen;
};

// Called after each finished bar. The bar is recorded before the bump, so `seen` ends with the bar
// that cancelled the render.
void bumpAt(void* context, int bar) {
    auto* bumper = static_cast<Bumper*>(context);
    bumper->seen.push_back(bar);
    if (bar == bumper->atBar) bumper->live->fetch_add(1);
}

TEST(Render, BumpedLiveCounterCancelsAtTheNextBar) {
    std::atomic<std::uint64_t> live{5};
    const Settings s = styled(3, 4);
    const SourceRef source = tl::builtInSource();
    // A render goes on as long as the counter equals its generation, here 5.
    EXPECT_TRUE(tl::renderTexture(s, source, 5, &live));
    live = 6;
    // The counter has already moved on to 6, so the render is abandoned from the start.
    EXPECT_FALSE(tl::renderTexture(s, source, 5, &live));

    const tl::GrainPlan plan = tl::planGrains(s);
    for (int bumpAfter : {0, 1, 3}) {
        // The round before left the counter at 6.
        live = 5;
        Bumper bumper{&live, bumpAfter, {}};
        std::vector<StereoFrame> frames(static_cast<std::size_t>(plan.loopFrames), StereoFrame{0.0f, 0.0f});
        // With a bump after bar 3, the last of four, every bar is finished and the render still
        // counts as cancelled.
        EXPECT_FALSE(tl::renderGrains(plan, s, *source, frames, 5, &live, bumpAt, &bumper));
        std::vector<int> expected;
        for (int b = 0; b <= bumpAfter; ++b) expected.push_back(b);
        EXPECT_EQ(bumper.seen, expected);
        // Frames past the last finished bar must still be zero, while those before it must hold
        // sound. After the last bar the first range is empty and passes.
        const auto cut = static_cast<std::size_t>(tl::barLayout(plan, s, *source, bumpAfter).outEnd);
        EXPECT_TRUE(std::all_of(frames.begin() + static_cast<std::ptrdiff_t>(cut), frames.end(), silent));
        EXPECT_FALSE(std::all_of(frames.begin(), frames.begin() + static_cast<std::ptrdiff_t>(cut), silent));
    }
}

}  // namespace

namespace {

// A grain that plays once, as its period is its length. Of 1000 frames, 300 are attack and 400
// release. The two gains differ, so swapped channels would show.
tl::Grain craftedGrain(std::int64_t writeStart, std::int64_t length, double position, double rate) {
    tl::Grain g;
    g.writeStart = writeStart;
    g.length = length;
    g.period = length;
    g.position = position;
    g.rate = rate;
    g.gainLeft = 0.61f;
    g.gainRight = 0.37f;
    g.attackSlope = 1.0f / (0.3f * static_cast<float>(length));
    g.releaseSlope = 1.0f / (0.4f * static_cast<float>(length));
    g.alpha = 0.42f;
    return g;
}

// A bar of 20 000 frames from frame 1000 on, reading a section of 12 000 frames.
tl::BarLayout craftedLayout() {
    // The section, the bar and the loop all start at different places, so positions counted from
    // the wrong one give a different result.
    tl::BarLayout layout;
    layout.start = 50000;
    layout.end = 62000;
    layout.outStart = 1000;
    layout.outEnd = 21000;
    return layout;
}

TEST(GrainWriter, PairAddsExactlyAsOneGrainAfterTheOther) {
    const SourceRef source = tl::builtInSource();
    const tl::BarLayout layout = craftedLayout();
    // A grain that passes the bar's end goes on at its start: 8000 frames from 18 000 on fill the
    // last 3000 of the bar and then its first 5000.
    const struct {
        const char* name;
        tl::Grain first;
        tl::Grain second;
    } cases[] = {
        {"overlapping", craftedGrain(2000, 9001, 100.0, 1.0), craftedGrain(5000, 8000, 3000.5, 1.4983)},
        {"second starts first", craftedGrain(9000, 7000, 11000.0, -0.75),
         craftedGrain(4000, 9999, 50.25, 2.0)},
        {"same start", craftedGrain(1000, 6000, 0.0, 0.5), craftedGrain(1000, 6003, 11999.0, -1.0)},
        {"both wrap", craftedGrain(18000, 8000, 7.5, 1.0), craftedGrain(19500, 7777, 2000.0, -2.1)},
        {"second wraps onto the first", craftedGrain(1500, 19000, 400.0, 0.3),
         craftedGrain(15000, 20000, 9.0, 4.2)},
        {"disjoint", craftedGrain(1000, 300, 10.0, 1.0), craftedGrain(16000, 301, 20.0, 1.0)},
        {"short", craftedGrain(20990, 97, 5.0, 1.0), craftedGrain(20995, 96, 6.0, -1.0)},
        {"fold crossings", craftedGrain(3000, 12000, -9000.0, 3.7), craftedGrain(3100, 12000, 30000.0, -3.3)},
    };
    for (const auto& c : cases) {
        // writeGrainPair may be used only for grains that canWritePair accepts.
        ASSERT_TRUE(tl::canWritePair(c.first, c.second, layout)) << c.name;
        // Not zero, since float sums depend on their order: the pair has to add the first grain
        // before the second on every frame, even where the second starts earlier.
        std::vector<StereoFrame> sequential(30000, StereoFrame{0.25f, -0.5f});
        std::vector<StereoFrame> paired = sequential;
        tl::writeGrain(c.first, *source, layout, sequential);
        tl::writeGrain(c.second, *source, layout, sequential);
        tl::writeGrainPair(c.first, c.second, *source, layout, paired);
        EXPECT_TRUE(bitIdentical(sequential, paired)) << c.name;
    }
    tl::Grain repeating = craftedGrain(2000, 9000, 0.0, 1.0);
    // Three periods in one grain, which the pair writer does not take.
    repeating.period = 3000;
    EXPECT_FALSE(tl::canWritePair(repeating, craftedGrain(2000, 9000, 0.0, 1.0), layout));
    // One frame longer than the bar's 20 000, so the grain would run onto its own start.
    EXPECT_FALSE(
        tl::canWritePair(craftedGrain(2000, 20001, 0.0, 1.0), craftedGrain(2000, 9000, 0.0, 1.0), layout));
}

// Writes `grain` into parts [cuts[i], cuts[i + 1]) of the bar, last part first, as threads might.
std::vector<StereoFrame> writtenInParts(const tl::Grain& grain, const tl::BarLayout& layout,
                                        const std::vector<std::int64_t>& cuts, std::size_t frames) {
    const SourceRef source = tl::builtInSource();
    std::vector<StereoFrame> out(frames, StereoFrame{0.25f, -0.5f});
    // n cuts make n - 1 parts, so three cuts give parts 1 and 0. `cuts` must not be empty, or the
    // size minus one would wrap round.
    for (std::size_t i = cuts.size() - 1; i-- > 0;)
        tl::writeGrainPart(grain, *source, layout, out, cuts[i], cuts[i + 1]);
    return out;
}

TEST(GrainWriter, PartsOfAGrainAddUpToTheWholeGrain) {
    const SourceRef source = tl::builtInSource();
    const tl::BarLayout layout = craftedLayout();
    tl::Grain repeating = craftedGrain(15000, 9000, 300.0, -1.3);
    repeating.period = 2000;  // repeats that cross a part's end and the bar's end
    // 47 003 frames go round the 20 000 of the bar twice and 7003 further, so a single part gets
    // several stretches of the same grain.
    tl::Grain longerThanTheBar = craftedGrain(7000, 47003, 11999.0, 2.7);
    longerThanTheBar.period = 6000;
    // The first and last cut are the bar's own ends, so that the parts cover it fully. Every case
    // has at least three cuts, as the second check reads `cuts[2]`.
    const struct {
        const char* name;
        tl::Grain grain;
        std::vector<std::int64_t> cuts;
    } cases[] = {
        {"across one cut", craftedGrain(8000, 9001, 100.0, 1.0), {1000, 11000, 21000}},
        {"starts on a cut", craftedGrain(11000, 5000, 40.5, 0.5), {1000, 11000, 21000}},
        {"ends on a cut", craftedGrain(6000, 5000, 40.5, 0.5), {1000, 11000, 21000}},
        {"wraps into the first part",
         craftedGrain(18000, 8000, 7.5, -2.1),
         {1000, 6000, 11000, 16000, 21000}},
        {"wraps back into its own part", craftedGrain(9000, 19999, 400.0, 0.3), {1000, 11000, 21000}},
        {"the whole bar", craftedGrain(1000, 20000, 3000.5, 1.4983), {1000, 7667, 14333, 21000}},
        {"repeats", repeating, {1000, 8000, 16000, 21000}},
        {"longer than the bar", longerThanTheBar, {1000, 4000, 9000, 20999, 21000}},
        {"fold crossings", craftedGrain(3000, 12000, -9000.0, 3.7), {1000, 3001, 9000, 14999, 21000}},
        {"shortest", craftedGrain(10990, 96, 5.0, 1.0), {1000, 11000, 21000}},
    };
    for (const auto& c : cases) {
        std::vector<StereoFrame> whole(30000, StereoFrame{0.25f, -0.5f});
        tl::writeGrain(c.grain, *source, layout, whole);
        EXPECT_TRUE(bitIdentical(whole, writtenInParts(c.grain, layout, c.cuts, whole.size()))) << c.name;
        // A part writes nothing outside itself.
        const StereoFrame untouched{0.25f, -0.5f};
        std::vector<StereoFrame> one(30000, untouched);
        // The second part alone, into frames that nothing else has written.
        tl::writeGrainPart(c.grain, *source, layout, one, c.cuts[1], c.cuts[2]);
        for (std::size_t f = 0; f < one.size(); ++f) {
            const auto frame = static_cast<std::int64_t>(f);
            if (frame >= c.cuts[1] && frame < c.cuts[2]) continue;
            ASSERT_TRUE(bitIdentical(&one[f], &untouched, 1)) << c.name << " frame " << f;
        }
    }
}

TEST(Render, BarsRenderedInPartsMatchTheWholeBarBitForBit) {
    const SourceRef glass = tl::builtInSource();
    const SourceRef clicks = clickTrack();
    std::vector<Case> cases;
    // Even styles read the built-in source and odd ones the clicks, so grains with and without
    // onsets are both split.
    for (int style = 0; style < tl::styleCount; ++style)
        for (int bars : {1, 2, 16})
            cases.push_back({std::to_string(style) + " " + std::to_string(bars), styled(style, bars, 250.0),
                             style % 2 == 0 ? glass : clicks});
    Settings longest = testing_textures::heaviest();
    longest.tempo = 100.0;
    longest.barCount = 2;
    cases.push_back({"longest grains", longest, glass});
    Settings fast = longest;
    // A bar shrinks to a third of its length at 100 BPM, so the long grains go round it and can
    // meet a part more than once.
    fast.tempo = 300.0;  // grains longer than their bar
    cases.push_back({"grains longer than the bar", fast, glass});
    Settings glitch = styled(2, 4, 211.0);
    for (int d = 0; d < tl::dialCount; ++d)
        glitch.dials[static_cast<std::size_t>(d)] = tl::unitRandom(4242u + static_cast<std::uint32_t>(d));
    cases.push_back({"hashed glitch", glitch, clicks});
    for (const Case& c : cases) {
        const tl::GrainPlan plan = tl::planGrains(c.settings);
        const auto frames = static_cast<std::size_t>(plan.loopFrames);
        for (int bar = 0; bar < c.settings.barCount; ++bar) {
            std::vector<StereoFrame> whole(frames, StereoFrame{0.0f, 0.0f});
            tl::renderBar(plan, c.settings, *c.source, bar, whole);
            const tl::BarLayout layout = tl::barLayout(plan, c.settings, *c.source, bar);
            for (int parts : {2, 3, 4}) {
                std::vector<StereoFrame> split(frames, StereoFrame{0.0f, 0.0f});
                // Last part first, so no part can lean on what an earlier one wrote. Neighbours
                // take their common edge from the same barPartStart call, which leaves no gap or
                // overlap.
                for (int part = parts; part-- > 0;)
                    tl::renderBarPart(plan, c.settings, *c.source, bar, split,
                                      tl::barPartStart(layout, part, parts),
                                      tl::barPartStart(layout, part + 1, parts));
                // Compares the whole loop, so a part that wrote outside the bar would be found as
                // well.
                EXPECT_TRUE(bitIdentical(whole, split)) << c.name << " bar " << bar << " in " << parts;
            }
        }
    }
}

}  // namespace
