// The state stream built by hand, field after field, and compared with what the engine reads and
// writes: a layout error on either side shows up here.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/patterns.h"
#include "runtime_support.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Copies the value's bytes in the machine's own order, with no padding. The argument's type sets
// the width: 251.5 adds 8 bytes, 0.05f adds 4, which is why the integers are spelled out as
// std::uint32_t.
template <typename T>
void append(Bytes& bytes, T value) {
    const auto* p = reinterpret_cast<const unsigned char*>(&value);
    bytes.insert(bytes.end(), p, p + sizeof value);
}

struct Layout {
    const char* name;
    std::uint32_t version;
};

// Neighbouring fields get different values where possible, so that a swapped or shifted field
// changes what is read.
Bytes handMade(std::uint32_t version, const tl::Source& source, const std::string& name) {
    Bytes b = {'X', 'T', 'L', '1'};
    append(b, version);
    append(b, std::uint32_t{2});       // style
    append(b, std::uint32_t{4});       // bar count
    append(b, 251.5);                  // tempo
    append(b, std::uint32_t{4242});    // seed
    append(b, std::uint32_t{0x021});   // dial locks
    append(b, std::uint32_t{0x0004});  // bar locks
    append(b, std::uint32_t{1});       // host sync
    // Dials run from 0.05 to 0.82 in equal steps, no two alike.
    for (int d = 0; d < 12; ++d) append(b, 0.05f + 0.07f * static_cast<float>(d));
    for (std::uint32_t s = 0; s < 16; ++s) append(b, s == 2 ? std::uint32_t{999999} : s * 3u);
    // The 16 order bytes are the only difference between the layouts. Four entries are given; the
    // rest are zero.
    if (version == 2) {
        const unsigned char order[16] = {3, 1, 0, 2};
        b.insert(b.end(), order, order + 16);
    }
    append(b, 0.125);  // Dry/Wet
    append(b, 0.5);    // Output
    append(b, 1.0);    // Host Play
    append(b, 0.0);    // Bypass
    // The name is preceded by its length and has no terminator.
    append(b, static_cast<std::uint32_t>(name.size()));
    b.insert(b.end(), name.begin(), name.end());
    append(b, std::uint32_t{1});  // truncated
    append(b, static_cast<std::uint32_t>(source.frames.size()));
    for (const tl::StereoFrame& f : source.frames) {
        append(b, f.left);
        append(b, f.right);
    }
    return b;
}

class HandMadeState : public ::testing::TestWithParam<Layout> {};

TEST_P(HandMadeState, LoadsFieldByFieldAndSavesTheSameBytes) {
    const std::uint32_t version = GetParam().version;
    const tl::SourceRef sample = testing_runtime::clickSource(5000);
    const Bytes bytes = handMade(version, *sample, "hand made.aif");
    // 212 fixed bytes for version 2, 16 fewer for version 1, then 13 for the name and 8 per frame:
    // 40225 or 40209 in all. A mistake in handMade stops the test here, before the engine is
    // blamed.
    ASSERT_EQ(bytes.size(), (version == 2 ? 212u : 196u) + 13u + 8u * 5000u);

    tl::Engine engine;
    testing_runtime::MemoryStream in(bytes);
    ASSERT_TRUE(tl::loadState(engine, in));
    const tl::ViewSnapshot view = tl::viewSnapshot(engine);
    const tl::Settings& s = view.settings;
    EXPECT_EQ(s.style, 2);
    EXPECT_EQ(s.barCount, 4);
    EXPECT_EQ(s.tempo, 251.5);
    EXPECT_EQ(s.seed, 4242u);
    EXPECT_EQ(s.dialLocks, 0x021u);
    EXPECT_EQ(s.barLocks, 0x0004u);
    EXPECT_EQ(s.syncToHost, 1);
    for (int d = 0; d < 12; ++d)
        EXPECT_EQ(s.dials[static_cast<std::size_t>(d)], 0.05f + 0.07f * static_cast<float>(d));
    for (std::uint32_t b = 0; b < 16; ++b) EXPECT_EQ(s.barSeeds[b], b == 2 ? 999999u : b * 3u);
    // The loaded settings remember which layout they came from through mapped, and version 1
    // leaves the order empty.
    EXPECT_EQ(s.mapped, version == 2 ? 1 : 0);
    EXPECT_EQ(s.orderCount, version == 2 ? 4 : 0);
    const tl::SectionOrder order = tl::sectionOrder(s);
    if (version == 2) {
        EXPECT_EQ(order, (tl::SectionOrder{3, 1, 0, 2}));
    }
    EXPECT_EQ(engine.mix.load(), 0.125);
    EXPECT_EQ(engine.output.load(), 0.5);
    EXPECT_EQ(engine.hostPlay.load(), 1.0);
    EXPECT_EQ(engine.bypass.load(), 0.0);
    EXPECT_EQ(view.source->name, "hand made.aif");
    EXPECT_TRUE(view.source->truncated);
    EXPECT_TRUE(testing_runtime::sameFrames(view.source->frames, sample->frames));

    testing_runtime::MemoryStream out;
    ASSERT_TRUE(tl::saveState(engine, out));
    // Equality covers the version field too, so a version 1 stream has to be written back as
    // version 1.
    EXPECT_EQ(out.bytes, bytes);
}

INSTANTIATE_TEST_SUITE_P(Versions, HandMadeState, ::testing::Values(Layout{"mapped", 2}, Layout{"legacy", 1}),
                         [](const ::testing::TestParamInfo<Layout>& param) {
                             // This becomes part of the test's name, where GoogleTest allows only
                             // letters, digits and underscores and requires each to be unique.
                             return std::string(param.param.name);
                         });

}  // namespace
