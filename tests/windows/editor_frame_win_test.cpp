// The editor frame drawn through the GDI+ canvas under Wine: colours read back at interior points
// of fills (edges are never probed: Wine's GDI+ does not anti-alias), the unbuffered fallback,
// and WM_PAINT through a real window.
#include <windows.h>

#include <objidl.h>

#include <gdiplus.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <new>

#include "editor/canvas_win.h"
#include "editor/frame_win.h"
#include "editor/layout.h"
#include "editor/palette.h"
#include "engine/edits.h"
#include "engine/patterns.h"
#include "tests/editor/frame_pixels_win.h"

namespace morvwin {
namespace {

// GDI+ has to be started before the first drawing object and shut down after the last. A global
// environment does this once around all tests.
class GdiplusEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        Gdiplus::GdiplusStartupInput input;
        ASSERT_EQ(Gdiplus::GdiplusStartup(&token, &input, nullptr), Gdiplus::Ok);
    }
    void TearDown() override { Gdiplus::GdiplusShutdown(token); }

  private:
    ULONG_PTR token = 0;
};
// Registered during static initialization, before the tests start. GoogleTest takes ownership of
// the object, so nothing here deletes it.
const auto* const gdiplus = ::testing::AddGlobalTestEnvironment(new GdiplusEnvironment);

// An engine whose worker is stopped at once, so every frame shows the same state.
std::unique_ptr<tl::Engine> stillEngine() {
    auto engine = std::make_unique<tl::Engine>();
    // With the worker stopped, changes come only from the commands and values that a test sets
    // itself.
    engine->shutdown();
    return engine;
}

// Mixes each colour channel by itself. The opacity is first rounded to a step of 1/255, as in an
// 8-bit alpha: 0.5 becomes 128/255, so 0x52 under 0xFF gives 82 + 173 * 0.502, rounded to 169.
std::uint32_t blend(std::uint32_t under, std::uint32_t over, double opacity) {
    const double alpha = static_cast<double>(std::lround(opacity * 255)) / 255;
    std::uint32_t result = 0;
    for (int shift : {0, 8, 16}) {
        const double a = (under >> shift) & 0xFF, b = (over >> shift) & 0xFF;
        result |= static_cast<std::uint32_t>(std::lround(a + (b - a) * alpha)) << shift;
    }
    return result;
}

// Each of the three channels may be off by the tolerance. The top byte is ignored, and tolerance 0
// asks for equal colours.
bool close(std::uint32_t a, std::uint32_t b, int tolerance) {
    for (int shift : {0, 8, 16}) {
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (std::abs(d) > tolerance) return false;
    }
    return true;
}

// One point to read back. The expected colour is a function because the colour of a bar depends on
// the settings at the time of drawing.
struct Probe {
    const char* what;
    int x, y;
    std::function<std::uint32_t(const tl::Settings&)> expected;
    int tolerance = 0;
};

// Wraps a fixed colour for the points that do not depend on the settings.
std::function<std::uint32_t(const tl::Settings&)> is(std::uint32_t rgb) {
    return [rgb](const tl::Settings&) { return rgb; };
}

// Bar j's body over the texture panel, at opacity o, at a point clear of its header items.
Probe barTint(const char* what, int j, double opacity) {
    // Bars count from 0 in a layout of four, so this fits only states that keep the default
    // length.
    const BarGeometry g = barGeometry(4, j);
    return {what, static_cast<int>(g.x) + 140, 205,
            [j, opacity](const tl::Settings& s) {
                // The section colour is laid over the panel colour. Opacity 0.066 becomes 17/255
                // and 0.135 becomes 34/255, and the tolerance of 2 leaves room for rounding in
                // GDI+.
                return blend(0x101215, colour::section(tl::sectionOrder(s)[static_cast<std::size_t>(j)]),
                             opacity);
            },
            2};
}

struct StateCase {
    const char* name;
    std::function<void(tl::Engine&, PaneLook&)> set;
    std::vector<Probe> probes;
};

std::vector<StateCase> stateCases() {
    // A fixed start value makes the commands repeatable. The lambdas hold copies, and each call of
    // stateCases builds new ones, so the buffered and the direct pass get the same states.
    std::uint32_t random = 77;
    auto lockBar1 = [random](tl::Engine& e, PaneLook&) mutable {
        // Command 101 locks the bar with index 1. Its neighbour is probed as well, to show that
        // the stronger tint stays on that bar.
        tl::runCommand(e, 101, random, tl::viewSnapshot(e).settings);
    };
    return {
        {"default",
         [](tl::Engine&, PaneLook&) {},
         {{"background left", 10, 300, is(colour::background)},
          {"background right", 930, 300, is(colour::background)},
          {"VORTEL fill", 900, 630, is(0xD1F879)},
          {"current style", 509, 80, is(0xC1B1FE)},
          {"other style", 625, 80, is(0x1D2024)},
          {"current length", 780, 161, is(0xD1F879)},
          {"other length", 823, 161, is(0x1D2024)},
          {"Preview idle", 910, 34, is(0x2C3035)},
          {"source box", 380, 120, is(0x1D2024)},
          {"dial panel", 40, 440 - 20, is(0x1D2024)},
          barTint("unlocked bar", 1, 0.066)}},
        {"preview playing",
         [](tl::Engine& e, PaneLook&) { e.preview.store(1); },
         {{"Stop fill", 910, 34, is(0xD1F879)}}},
        {"locked bar", lockBar1, {barTint("locked bar", 1, 0.135), barTint("unlocked neighbour", 2, 0.066)}},
        {"drag highlight",
         [](tl::Engine&, PaneLook& look) { look.dragHighlight = true; },
         {{"highlight fill", 380, 120, is(0x283420)}}},
        {"rhythmic, 8 bars",
         [random](tl::Engine& e, PaneLook&) mutable {
             // The second command takes a new snapshot, so it builds on the style just chosen. The
             // probes are the points of the default case with their colours swapped, which shows
             // that the old choices are no longer highlighted.
             tl::runCommand(e, 21, random, tl::viewSnapshot(e).settings);
             tl::runCommand(e, 33, random, tl::viewSnapshot(e).settings);
         },
         {{"current style", 625, 80, is(0xC1B1FE)},
          {"former style", 509, 80, is(0x1D2024)},
          {"current length", 823, 161, is(0xD1F879)},
          {"former length", 780, 161, is(0x1D2024)}}},
    };
}

void expectProbes(const FramePixels& pixels, const tl::Engine& engine, const std::vector<Probe>& probes) {
    // Taken after drawing. The stopped engine still has the settings that the frame was drawn
    // with.
    const tl::Settings settings = tl::viewSnapshot(engine).settings;
    for (const Probe& p : probes) {
        const std::uint32_t want = p.expected(settings), got = pixels.at(p.x, p.y);
        EXPECT_TRUE(close(got, want, p.tolerance))
            << p.what << " at (" << p.x << ", " << p.y << "): " << std::hex << got << " instead of " << want;
    }
}

int bitmapRequests = 0;
// Stands in for CreateCompatibleBitmap and reports failure with a null handle, which sends
// drawFrame to its unbuffered path.
HBITMAP WINAPI failingBitmap(HDC, int, int) {
    ++bitmapRequests;
    return nullptr;
}

// Swaps the bitmap function for one scope. The destructor puts the real one back in either case,
// so a failure cannot leak into later tests.
struct BitmapSeam {
    explicit BitmapSeam(bool fail) {
        if (fail) createFrameBitmap = failingBitmap;
    }
    ~BitmapSeam() { createFrameBitmap = CreateCompatibleBitmap; }
};

TEST(EditorFrame, ColoursAtInteriorPointsBufferedAndDirect) {
    for (const bool direct : {false, true}) {
        for (const StateCase& c : stateCases()) {
            SCOPED_TRACE(std::string(c.name) + (direct ? ", drawn directly" : ", through the bitmap"));
            // A new engine for each case, so locks, styles and preview flags do not carry over.
            auto engine = stillEngine();
            PaneLook look;
            // The probed layout is the one with a sink. Without it the wide tempo box covers part
            // of the top row.
            look.hasSink = true;
            c.set(*engine, look);
            FramePixels pixels;
            WaveCache cache;
            bitmapRequests = 0;
            {
                const BitmapSeam seam(direct);
                drawFrame(pixels.dc, *engine, cache, look);
            }
            // The replacement is asked once and not again after it fails. In the buffered pass the
            // real function is used, which does not count.
            EXPECT_EQ(bitmapRequests, direct ? 1 : 0);
            expectProbes(pixels, *engine, c.probes);
        }
    }
}

// Fills the top-left corner, then fails as an exhausted memory would.
void throwingPainter(Surface& surface, WaveCache&, const tl::ViewSnapshot&, const EngineValues&,
                     const PaneLook&) {
    surface.roundRect(0, 0, 100, 100, 0x52DCEC, 0, 1, false);
    throw std::bad_alloc();
}

HBITMAP madeBitmap = nullptr;
HBITMAP WINAPI recordedBitmap(HDC dc, int width, int height) {
    // Makes a real bitmap but keeps its handle, so the test can later ask whether it was deleted.
    madeBitmap = CreateCompatibleBitmap(dc, width, height);
    return madeBitmap;
}

TEST(EditorFrame, AnExceptionEndsTheDrawingButNotTheCopy) {
    auto engine = stillEngine();
    FramePixels pixels;
    WaveCache cache;
    framePainter = throwingPainter;
    createFrameBitmap = recordedBitmap;
    EXPECT_NO_THROW(drawFrame(pixels.dc, *engine, cache, PaneLook{}));
    // Both hooks are restored before the checks, because the ASSERT below may leave the test
    // early.
    framePainter = paintEditor;
    createFrameBitmap = CreateCompatibleBitmap;
    EXPECT_EQ(pixels.at(50, 50), 0x52DCECu) << "what was drawn before the failure is copied";
    EXPECT_EQ(pixels.at(40, 420), 0u) << "the rest of the fresh bitmap stays unpainted";
    // Needed before the next check: GetObjectType also returns 0 for a null handle, so a bitmap
    // that was never made would look like a deleted one.
    ASSERT_NE(madeBitmap, nullptr);
    EXPECT_EQ(GetObjectType(madeBitmap), 0u) << "the frame's bitmap is deleted";
    // The same cache and device context are used again, to show that a failed frame does not spoil
    // the next one.
    drawFrame(pixels.dc, *engine, cache, PaneLook{});
    EXPECT_EQ(pixels.at(40, 420), 0x1D2024u);
}

TEST(EditorFrame, StandaloneTempoBoxIsWide) {
    auto engine = stillEngine();
    PaneLook look;
    // Hovering gives the box a fill of its own, which makes its width visible at a single point.
    look.hover = control::tempo;
    FramePixels pixels;
    WaveCache cache;
    drawFrame(pixels.dc, *engine, cache, look);
    // The hovered wide box fills with the separator grey; with a sink that spot is the mode button.
    EXPECT_EQ(pixels.at(760, 22), 0x303338u);
    look.hasSink = true;
    look.hover = control::none;
    drawFrame(pixels.dc, *engine, cache, look);
    EXPECT_EQ(pixels.at(760, 22), 0x1D2024u);
}

LRESULT CALLBACK frameWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        // The test stores the engine in the window's user data after creating the window, so no
        // paint may come before that.
        auto* engine = reinterpret_cast<const tl::Engine*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        // Static, so the cache lives on from one paint to the next and across both windows.
        static WaveCache cache;
        PaneLook look;
        look.hasSink = true;
        paintFrame(window, *engine, cache, look);
        return 0;
    }
    // Claims that the background is erased, so that nothing but paintFrame draws in the window.
    if (message == WM_ERASEBKGND) return 1;
    return DefWindowProcW(window, message, wParam, lParam);
}

TEST(EditorFrame, WmPaintDrawsTheWindowAndValidatesIt) {
    WNDCLASSW type{};
    type.lpfnWndProc = frameWindow;
    type.hInstance = GetModuleHandleW(nullptr);
    type.lpszClassName = L"MORV.TESK.FrameTest";
    RegisterClassW(&type);
    auto engine = stillEngine();
    for (const bool direct : {false, true}) {
        SCOPED_TRACE(direct ? "drawn directly" : "through the bitmap");
        // A popup without borders has a client area as large as the window, so probe coordinates
        // need no offset.
        HWND window = CreateWindowExW(WS_EX_TOOLWINDOW, type.lpszClassName, L"frame", WS_POPUP, 0, 0,
                                      frameWidth, frameHeight, nullptr, nullptr, type.hInstance, nullptr);
        ASSERT_NE(window, nullptr);
        // Must come before the window is shown, since the first paint already reads this pointer.
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(engine.get()));
        ShowWindow(window, SW_SHOWNOACTIVATE);
        {
            const BitmapSeam seam(direct);
            InvalidateRect(window, nullptr, FALSE);
            // Sends WM_PAINT straight to the window procedure instead of queueing it, so the paint
            // happens while the bitmap hook is still in place.
            UpdateWindow(window);
        }
        RECT pending{};
        // Returns false when no area is waiting. An area left over would keep bringing new
        // WM_PAINT messages.
        EXPECT_FALSE(GetUpdateRect(window, &pending, FALSE)) << "EndPaint validated the window";
        FramePixels pixels;
        HDC dc = GetDC(window);
        // Copies the window into a memory surface so that it can be probed like the other frames.
        BitBlt(pixels.dc, 0, 0, frameWidth, frameHeight, dc, 0, 0, SRCCOPY);
        ReleaseDC(window, dc);
        EXPECT_EQ(pixels.at(10, 300), colour::background);
        EXPECT_EQ(pixels.at(900, 630), 0xD1F879u);
        DestroyWindow(window);
    }
}

TEST(Canvas, KeepsTheLastFailureAndNeverThrows) {
    FramePixels pixels;
    {
        // The canvas is destroyed at the end of the block, before the pixels are read.
        Canvas canvas(pixels.dc);
        canvas.roundRect(100, 100, 50, 40, 0x52DCEC, 8, 1, false);
        canvas.line(10, 10, 90, 10, 0xFFFFFF, 3, 1);
        canvas.text("Gr\u00fc\u00dfe \u00b7 \u2026", 10, 20, 200, 20, 13, 0xF1F1EA, Align::centre, true);
        canvas.polygon({{0, 0}, {1, 1}}, 0xFF0000, 1);
        canvas.drawDialArc(300, 300, 0.5, 0xD1F879);
        canvas.drawLockIcon(400, 400, true, 0xC1B1FE);
        // -1 is not a glyph number the canvas knows, and it must be passed over without setting a
        // failure.
        for (const int glyph : {1, 5, 6, 8, 9, 13, 14, 15, -1}) canvas.drawGlyph(glyph, 500, 500, 0xF1F1EA);
        EXPECT_EQ(canvas.lastStatus(), 0);
    }
    EXPECT_EQ(pixels.at(125, 120), 0x52DCECu);
    // 0xFF00FF is the colour of an untouched pixel here.
    EXPECT_EQ(pixels.at(5, 5), 0xFF00FFu) << "a two-point polygon draws nothing";
    // Half-transparent fills blend with what is under them.
    {
        // Draws on the same surface again, so the white goes over the colour left by the first
        // canvas.
        Canvas canvas(pixels.dc);
        canvas.roundRect(100, 100, 50, 40, 0xFFFFFF, 0, 0.5, false);
    }
    EXPECT_TRUE(close(pixels.at(125, 120), blend(0x52DCEC, 0xFFFFFF, 0.5), 2));
    // A null device context makes the canvas fail from the start. The calls below must neither
    // throw nor clear that status.
    Canvas broken(nullptr);
    EXPECT_NE(broken.lastStatus(), 0);
    EXPECT_NO_THROW({
        broken.roundRect(0, 0, 10, 10, 0, 2, 1, true);
        broken.text("x", 0, 0, 10, 10, 12, 0, Align::nearEdge, false);
        broken.drawGlyph(9, 5, 5, 0);
    });
    EXPECT_NE(broken.lastStatus(), 0);
}

}  // namespace
}  // namespace morvwin
