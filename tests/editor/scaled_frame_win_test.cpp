// Whole frames drawn at a display scale through the GDI+ canvas: colours read back at scaled
// interior points of fills, a bitmap the size of the scaled window, and lines drawn at the
// scaled pen width rather than stretched. Edges are never probed: Wine's GDI+ does not
// anti-alias.
#include <windows.h>

#include <objidl.h>

#include <gdiplus.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "editor/frame_win.h"
#include "editor/layout.h"
#include "editor/view_scale.h"
#include "tests/editor/frame_pixels_win.h"

namespace morvwin {
namespace {

// GDI+ for the test's own frames, started and shut down around each test.
struct Gdiplus {
    Gdiplus() {
        ::Gdiplus::GdiplusStartupInput input;
        started = ::Gdiplus::GdiplusStartup(&token, &input, nullptr) == ::Gdiplus::Ok;
    }
    ~Gdiplus() {
        if (started) ::Gdiplus::GdiplusShutdown(token);
    }
    ULONG_PTR token = 0;
    bool started = false;
};

struct Probe {
    const char* what;
    double x, y;  // layout pixels, inside a fill and clear of its edges
    std::uint32_t rgb;
};

// Points of the default state, as the 1x frame test reads them.
const Probe defaultProbes[] = {
    {"background left", 10, 300, 0x131518},  {"background right", 930, 300, 0x131518},
    {"VORTEL fill", 900, 630, 0xD1F879},     {"current style", 509, 80, 0xC1B1FE},
    {"other style", 625, 80, 0x1D2024},      {"current length", 780, 161, 0xD1F879},
    {"other length", 823, 161, 0x1D2024},    {"Preview idle", 910, 34, 0x2C3035},
    {"source box", 380, 120, 0x1D2024},      {"dial panel", 40, 420, 0x1D2024},
    {"bottom right corner", 938, 670, 0x131518},
};

TEST(ScaledEditorFrame, ColoursAtScaledInteriorPoints) {
    const Gdiplus gdiplus;
    ASSERT_TRUE(gdiplus.started);
    for (const double f : {1.5, 2.0}) {
        SCOPED_TRACE(f);
        auto engine = std::make_unique<tl::Engine>();
        engine->shutdown();  // every frame shows the same state
        PaneLook look;
        look.hasSink = true;
        look.scale = f;
        WaveCache cache;
        FramePixels pixels(f);
        drawFrame(pixels.dc, *engine, cache, look);
        for (const Probe& p : defaultProbes) {
            const int x = static_cast<int>(std::lround(p.x * f)), y = static_cast<int>(std::lround(p.y * f));
            EXPECT_EQ(pixels.at(x, y), p.rgb) << p.what << " at (" << x << ", " << y << ")" << std::hex;
        }
        EXPECT_EQ(pixels.at(pixels.width - 1, pixels.height - 1), 0x131518u) << "the whole window is drawn";
    }
}

// The footer line, 1 layout pixel wide at y 598, is two solid rows at 2x, with background on
// either side: drawn at the scaled width, not stretched from a 1x picture.
TEST(ScaledEditorFrame, LinesAreDrawnAtTheScaledPenWidth) {
    const Gdiplus gdiplus;
    ASSERT_TRUE(gdiplus.started);
    auto engine = std::make_unique<tl::Engine>();
    engine->shutdown();
    PaneLook look;
    look.hasSink = true;
    look.scale = 2;
    WaveCache cache;
    FramePixels pixels(2);
    drawFrame(pixels.dc, *engine, cache, look);
    for (const int x : {100, 900, 1800}) {
        EXPECT_EQ(pixels.at(x, 1193), 0x131518u) << x;
        EXPECT_EQ(pixels.at(x, 1195), 0x303338u) << x;
        EXPECT_EQ(pixels.at(x, 1196), 0x303338u) << x;
        EXPECT_EQ(pixels.at(x, 1198), 0x131518u) << x;
    }
}

}  // namespace
}  // namespace morvwin
