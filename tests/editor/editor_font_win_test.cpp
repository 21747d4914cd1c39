// Editor texts under Wine, in one process per font situation: built plain, "Segoe UI" comes
// through the prefix's substitute; built with MORV_WITHOUT_SEGOE_UI, the family cannot be made,
// as in a prefix without a substitute, and the generic sans-serif family takes its place.
#include <windows.h>

#include <objidl.h>

#include <gdiplus.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "editor/font_family_win.h"
#include "editor/frame_win.h"
#include "editor/layout.h"
#include "editor/palette.h"
#include "tests/editor/frame_pixels_win.h"

namespace morvwin {
namespace {

int segoeAsked = 0;
int segoeRefused = 0;

Gdiplus::GpStatus WINGDIPAPI countedFamily(GDIPCONST WCHAR* name, Gdiplus::GpFontCollection* collection,
                                           Gdiplus::GpFontFamily** family) {
    const bool segoe = std::wstring(name) == L"Segoe UI";
    segoeAsked += segoe;
#if defined(MORV_WITHOUT_SEGOE_UI)
    if (segoe) {
        ++segoeRefused;
        *family = nullptr;
        return Gdiplus::FontFamilyNotFound;
    }
#endif
    return Gdiplus::DllExports::GdipCreateFontFamilyFromName(name, collection, family);
}

class Environment : public ::testing::Environment {
  public:
    void SetUp() override {
        createNamedFontFamily = countedFamily;  // before the first text of the process
        Gdiplus::GdiplusStartupInput input;
        ASSERT_EQ(Gdiplus::GdiplusStartup(&token, &input, nullptr), Gdiplus::Ok);
    }
    void TearDown() override { Gdiplus::GdiplusShutdown(token); }

  private:
    ULONG_PTR token = 0;
};
const auto* const environment = ::testing::AddGlobalTestEnvironment(new Environment);

// One frame drawn into a 32-bit top-down bitmap.
class Frame {
  public:
    explicit Frame(const tl::Engine& engine) {
        WaveCache cache;
        PaneLook look;
        look.hasSink = true;
        drawFrame(bitmap.dc, engine, cache, look);
    }
    // Pixels inside the box, clear of its rounded corners, within `tolerance` of the colour in every channel.
    int count(const Rect& box, std::uint32_t rgb, int tolerance) const {
        int n = 0;
        constexpr int corner = 8;
        for (int y = static_cast<int>(box.y) + corner; y < static_cast<int>(box.y + box.h) - corner; ++y)
            for (int x = static_cast<int>(box.x) + corner; x < static_cast<int>(box.x + box.w) - corner;
                 ++x) {
                const std::uint32_t c = bitmap.at(x, y);
                bool close = true;
                for (int shift : {0, 8, 16})
                    close = close && std::abs(static_cast<int>((c >> shift) & 0xFF) -
                                              static_cast<int>((rgb >> shift) & 0xFF)) <= tolerance;
                n += close;
            }
        return n;
    }

  private:
    FramePixels bitmap;
};

TEST(EditorText, IsDrawnInTheVortelStyleAndDialValueBoxes) {
    tl::Engine engine;
    engine.shutdown();
    const Rect dial0 = controlRect(control::firstDial, true);
    const double cx = dial0.x + dial0.w / 2, cy = dial0.y + 34;
    const Rect vortel = controlRect(control::vortel, true);
    const struct {
        const char* name;
        Rect box;
        std::uint32_t textRgb;
    } texts[] = {
        {"VORTEL, right of its glyph",
         {vortel.x + 40, vortel.y, vortel.w - 40, vortel.h},
         colour::background},
        {"the current style",
         controlRect(control::firstStyle + tl::viewSnapshot(engine).settings.style, true),
         colour::background},
        {"another style",
         controlRect(control::firstStyle + (tl::viewSnapshot(engine).settings.style + 1) % 4, true),
         colour::lightGrey},
        {"the first dial's value", {cx - 72, cy + 34, 144, 33}, colour::lime},
    };
    for (int frame = 0; frame < 3; ++frame) {
        const Frame drawn(engine);
        for (const auto& t : texts)
            EXPECT_GE(drawn.count(t.box, t.textRgb, 24), 12) << t.name << ", frame " << frame;
    }
#if defined(MORV_WITHOUT_SEGOE_UI)
    EXPECT_EQ(segoeRefused, 1) << "the fallback is chosen once, not asked again for every text";
#else
    EXPECT_GT(segoeAsked, 10) << "every text asks for its family";
    EXPECT_EQ(segoeRefused, 0);
#endif
}

}  // namespace
}  // namespace morvwin
