// The painter behind paintEditor, shared by the files that draw each part of the frame: the top
// bar (painter_top_bar.cpp), the texture panel (painter_texture.cpp) and the dial panel with the
// bottom row (painter_dials.cpp); painter.cpp paints the frame through it.
#pragma once

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <string_view>

#include "editor/layout.h"
#include "editor/painter.h"
#include "editor/palette.h"
#include "engine/patterns.h"

namespace morvwin {

constexpr double washOpacity = 0.075;

struct Text {
    std::array<char, 128> buffer{};
    std::string_view view() const { return buffer.data(); }
};

// Integers and texts only: decimals go through tl::fixedText, which keeps the decimal point
// whatever locale a host has set.
[[gnu::format(printf, 1, 2)]] inline Text format(const char* pattern, ...) {
    Text text;
    va_list args;
    va_start(args, pattern);
    std::vsnprintf(text.buffer.data(), text.buffer.size(), pattern, args);
    va_end(args);
    return text;
}

// Paints one frame; holds what every step reads.
class Painter {
  public:
    Painter(Surface& surface, WaveCache& waveCache, const tl::ViewSnapshot& snapshot,
            const EngineValues& single, const PaneLook& paneLook)
        : s(surface),
          cache(waveCache),
          view(snapshot),
          values(single),
          look(paneLook),
          settings(snapshot.settings),
          barCount(std::clamp(snapshot.settings.barCount, 1, tl::maxBars)),
          order(tl::sectionOrder(snapshot.settings)) {}

    void paint();

  private:
    Rect rect(ControlId id) const { return controlRect(id, look.hasSink); }
    bool hovered(ControlId id) const { return look.hover == id; }

    void fill(const Rect& r, std::uint32_t rgb, double radius, double opacity = 1) {
        s.roundRect(r.x, r.y, r.w, r.h, rgb, radius, opacity, false);
    }
    void frameLine(const Rect& r, std::uint32_t rgb, double radius) {
        s.roundRect(r.x, r.y, r.w, r.h, rgb, radius, 1, true);
    }
    void wash(ControlId id) {
        if (hovered(id)) fill(rect(id), colour::nearWhite, 8, washOpacity);
    }
    void label(std::string_view text, const Rect& r, double size, std::uint32_t rgb,
               Align align = Align::centre, bool bold = true) {
        s.text(text, r.x, r.y, r.w, r.h, size, rgb, align, bold);
    }
    // A plain box control: fill, wash and a centred bold label.
    void box(ControlId id, std::uint32_t fillRgb, std::string_view text, std::uint32_t textRgb) {
        fill(rect(id), fillRgb, 8);
        wash(id);
        label(text, rect(id), 13, textRgb);
    }

    void logoAndTitle();

    void topBarWithSink();

    void topBarWithoutSink();

    void previewButton();

    void sourceBox();

    void stylePanel();

    void texturePanel();

    void sections();

    void lengthButtons();

    void bar(int j, bool shown);

    void playhead();

    void dialPanel();

    void dial(int k);

    void buttonRow();

    void slider(ControlId id, std::string_view name, std::uint32_t accent, double value);

    void exportButtons();

    Surface& s;
    WaveCache& cache;
    const tl::ViewSnapshot& view;
    const EngineValues& values;
    const PaneLook& look;
    const tl::Settings& settings;
    const int barCount;
    const tl::SectionOrder order;
};

}  // namespace morvwin
