#include "editor/painter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <numbers>

#include "editor/layout.h"
#include "editor/palette.h"
#include "editor/waveforms.h"
#include "engine/number_text.h"
#include "engine/patterns.h"

#ifndef MORV_INSTRUMENT_SUBTITLE
#error "MORV_INSTRUMENT_SUBTITLE names the Instrument's build on the top bar"
#endif

namespace morvwin {

namespace {

using namespace colour;

constexpr double washOpacity = 0.075;

struct Text {
    std::array<char, 128> buffer{};
    std::string_view view() const { return buffer.data(); }
};

// Integers and texts only: decimals go through tl::fixedText, which keeps the decimal point
// whatever locale a host has set.
[[gnu::format(printf, 1, 2)]] Text format(const char* pattern, ...) {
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

    void paint() {
        s.roundRect(0, 0, frameWidth, frameHeight, background, 0, 1, false);
        logoAndTitle();
        if (look.hasSink)
            topBarWithSink();
        else
            topBarWithoutSink();
        previewButton();
        sourceBox();
        stylePanel();
        texturePanel();
        sections();
        lengthButtons();
        const bool shown = updateBarDrawings(cache, view, look.scale);
        for (int j = 0; j < barCount; ++j) bar(j, shown);
        if (shown) playhead();
        dialPanel();
        for (int k = 0; k < tl::dialCount; ++k) dial(k);
        buttonRow();
        slider(control::dryWet, "Dry/Wet", lime, values.mix);
        slider(control::output, "Output", lavender, values.output);
        s.line(22, 598, 918, 598, outline, 1, 1);
        s.text(statusLineText(view, look), 23, 605, 454, 50, 12, look.status.empty() ? lightGrey : lime,
               Align::nearEdge, false);
        exportButtons();
    }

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
        if (hovered(id)) fill(rect(id), nearWhite, 8, washOpacity);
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

    void logoAndTitle() {
        static constexpr std::array<std::array<double, 3>, 6> bars = {{{24, 29.5, 38.5},
                                                                       {29.1, 23.5, 44.5},
                                                                       {34.2, 17.5, 50.5},
                                                                       {39.3, 21.5, 46.5},
                                                                       {44.4, 27.5, 40.5},
                                                                       {49.5, 24, 44}}};
        for (const auto& b : bars) s.line(b[0], b[1], b[0], b[2], lime, 3.2, 1);
        label("MORV TESK 1.0", {62, 13, 207, 42}, 25, nearWhite, Align::nearEdge);
        label(subtitleText(look.hasSink), {273, 17, 134, 36}, 10.5, midGrey, Align::nearEdge);
    }

    void topBarWithSink() {
        box(control::tempo, controlFill, tl::fixedText(settings.tempo, 2) + "  BPM", nearWhite);
        const bool sync = settings.syncToHost != 0;
        const std::string_view syncText = !sync ? "Manual" : values.hostTempo > 0 ? "Sync on" : "Sync\u2026";
        box(control::sync, sync ? 0x2A3523 : controlFill, syncText, sync ? lime : lightGrey);
        if (values.hostPlay > 0.5)
            drawButton(s, look, control::mode, "Host play", 0x342E47, lavender, 5);
        else
            drawButton(s, look, control::mode, "MIDI gate", controlFill, lightGrey, 5);
    }

    void topBarWithoutSink() {
        label("TEMPO", {506, 16, 70, 36}, 10, midGrey, Align::farEdge);
        fill({594, 16, 177, 36}, hovered(control::tempo) ? outline : controlFill, 8);
        label(tl::fixedText(settings.tempo, 2) + "  BPM", {594, 16, 153, 36}, 14, nearWhite);
        s.line(743, 32, 747, 36, lightGrey, 1.5, 1);
        s.line(747, 36, 751, 32, lightGrey, 1.5, 1);
    }

    void previewButton() {
        if (look.previewUnavailable)
            drawButton(s, look, control::preview, "No audio", controlFill, midGrey, 6);
        else if (values.preview)
            drawButton(s, look, control::preview, "Stop", lime, background, -1);
        else
            drawButton(s, look, control::preview, "Preview", 0x2C3035, nearWhite, 6);
    }

    void sourceBox() {
        const Rect r = rect(control::loadSample);
        if (look.dragHighlight) {
            fill(r, 0x283420, 10);
            frameLine(r, lime, 10);
            s.drawGlyph(1, 48, 97, lime);
            label("Release to load sample", {70, 77, 335, 23}, 14, lime, Align::nearEdge);
            label("WAV or AIFF   \u00b7   Up to 30 seconds", {70, 99, 335, 18}, 11.5, nearWhite,
                  Align::nearEdge, false);
            return;
        }
        fill(r, controlFill, 10);
        frameLine(r, hovered(control::loadSample) ? lime : outline, 10);
        s.drawGlyph(1, 48, 97, lavender);
        const tl::Source* source = view.source.get();
        label(source ? std::string_view(source->name) : std::string_view(), {70, 77, 158, 23}, 13.5,
              nearWhite, Align::nearEdge);
        const double seconds = source ? static_cast<double>(source->frames.size()) / tl::renderRate : 0.0;
        const bool truncated = source && source->truncated;
        label(tl::fixedText(seconds, 2) + " s   \u00b7   " + (truncated ? "First 30 s" : "Load sample"),
              {70, 99, 160, 18}, 11.5, lightGrey, Align::nearEdge, false);
        drawSourceDrawings(cache, view, s, look.scale);
        box(control::demo, 0x2E3137, "Demo", lightGrey);
    }

    void stylePanel() {
        fill({447, 70, 471, 54}, controlFill, 10);
        frameLine({447, 70, 471, 54}, outline, 10);
        for (int i = 0; i < control::styleCount; ++i) {
            const bool current = settings.style == i;
            box(control::firstStyle + i, current ? lavender : controlFill,
                tl::styleNames[static_cast<std::size_t>(i)], current ? background : lightGrey);
        }
    }

    void texturePanel() {
        fill({22, 138, 896, 184}, 0x101215, 11);
        frameLine({22, 138, 896, 184}, outline, 11);
        label("TEXTURE", {40, 148, 72, 26}, 11, lime, Align::nearEdge);
        const int bars = settings.barCount;
        const std::string length = std::to_string(bars) + (bars == 1 ? " bar" : " bars") + "   \u00b7   " +
                                   tl::fixedText(bars * 240.0 / settings.tempo, 2) + " s";
        label(length, {117, 148, 121, 26}, 12.5, lightGrey, Align::nearEdge, false);
        box(control::seed, controlFill, format("#    Seed    %06u", settings.seed).view(), nearWhite);
    }

    void sections() {
        if (!settings.mapped) {
            label("Legacy   \u00b7   VORTEL to map", {400, 148, 198, 26}, 11.5, lightGrey, Align::centre,
                  false);
            return;
        }
        const int n = barCount;
        label("SOURCE", n < 5 ? Rect{420, 148, 60, 26} : Rect{397, 148, 54, 26}, 10.5, lightGrey,
              Align::nearEdge);
        for (int i = 0; i < n; ++i) {
            Rect chip;
            if (n < 5)
                chip = {482.0 + 31 * i, 150, 26, 22};
            else if (n < 16)
                chip = {453.0 + 21 * i, 150, 18, 22};
            else
                chip = {453.0 + 21 * (i % 8), 146.0 + 16 * (i / 8), 18, 14};
            fill(chip, section(i), 4, 0.14);
            const char letter[2] = {static_cast<char>('A' + i), 0};
            label(letter, chip, n < 5 ? 12 : 10.5, section(i));
        }
    }

    void lengthButtons() {
        label("BARS", {624, 148, 48, 26}, 10.5, midGrey, Align::farEdge);
        for (int i = 0; i < control::lengthCount; ++i) {
            const int bars = 1 << i;
            const bool current = settings.barCount == bars;
            box(control::firstLength + i, current ? lime : controlFill, format("%d", bars).view(),
                current ? background : lightGrey);
        }
    }

    void bar(int j, bool shown) {
        const int n = barCount;
        const BarGeometry g = barGeometry(n, j);
        const double bx = g.x, a = g.width;
        const int section = order[static_cast<std::size_t>(j)];
        const std::uint32_t c = settings.mapped ? colour::section(section) : midGrey;
        const bool locked = (settings.barLocks >> j) & 1u;
        const bool header = hovered(control::firstBarHeader + j);
        const bool under = header || hovered(control::firstBarBody + j);
        const Rect body{bx, BarGeometry::top, a, BarGeometry::height};
        fill(body, c, 7, locked ? 0.135 : under ? 0.11 : 0.066);
        if (locked) s.roundRect(body.x, body.y, body.w, body.h, c, 7, 0.62, true);
        fill({bx + 2, 185, a - 4, 2}, c, 1, 0.82);
        const Rect chip = n == 16 ? Rect{bx + 4, 194, 18, 18} : Rect{bx + 10, 194, 23, 18};
        fill(chip, c, 4, 0.17);
        const char letter[2] = {settings.mapped ? static_cast<char>('A' + section) : '*', 0};
        label(letter, chip, 11.5, c);
        if (n == 16)
            label(format("%02d", j + 1).view(), {bx, 289, a, 18}, 10, lightGrey);
        else
            label(format("BAR %02d", j + 1).view(), {bx + (n == 8 ? 36 : 42), 194, a - 61, 18},
                  n == 8 ? 9 : 10.5, 0xCAD0D6, Align::nearEdge);
        const double lockX = bx + a - (n == 16 ? 13 : 17);
        s.drawLockIcon(lockX, 203, locked, locked || header ? c : 0x9199A3);
        for (int q = 1; q <= 3; ++q) fill({bx + a * q / 4, 219, 1, 81}, c, 0, 0.085);
        if (n < 16) {
            const int steps = n < 5 ? 16 : 8;
            const int majorEvery = n < 5 ? 4 : 2;
            for (int i = 0; i <= steps; ++i) {
                const bool major = i % majorEvery == 0;
                fill({bx + 7 + i * (a - 14) / steps, major ? 297.0 : 300.0, 1, major ? 5.0 : 2.0}, c, 0,
                     major ? 0.56 : 0.27);
            }
        }
        s.line(bx + 5, 256, bx + a - 5, 256, c, 0.6, 0.33);
        if (shown)
            drawWaveDrawing(s, cache.drawings[static_cast<std::size_t>(WaveCache::firstBarEntry + j)],
                            loopIsCurrent(view) ? c : midGrey);
    }

    void playhead() {
        if (!(look.shownPlayhead >= 0)) return;
        const int n = barCount;
        const double v = std::isfinite(look.shownPlayhead)
                             ? std::clamp(static_cast<double>(look.shownPlayhead), 0.0, 1.0)
                             : 0.0;
        const int b = std::min(n - 1, static_cast<int>(n * v));
        const BarGeometry g = barGeometry(n, 0);
        const double x = (n * v - b) * (g.width - 10) + g.pitch * b + 41;
        fill({x - 2, 216, 4, 81}, nearWhite, 0, 0.14);
        fill({x - 0.65, 216, 1.3, 81}, nearWhite, 0);
        fill({x - 2.5, 214, 5, 4}, nearWhite, 1.5);
    }

    void dialPanel() {
        fill({22, 334, 896, 210}, controlFill, 11);
        frameLine({22, 334, 896, 210}, outline, 11);
        s.line(36, 439, 904, 439, outline, 1, 1);
    }

    void dial(int k) {
        const ControlId id = control::firstDial + k;
        const Rect r = rect(id);
        const double cx = r.x + r.w / 2, cy = r.y + 34;
        const std::uint32_t accent = k < 6 ? lime : lavender;
        const double value = settings.dials[static_cast<std::size_t>(k)];
        if (k % 6 != 0) s.line(r.x, r.y + 9, r.x, r.y + 84, outline, 1, 1);
        if (hovered(id)) fill({r.x + 4, r.y + 1, r.w - 8, r.h - 2}, nearWhite, 8, 0.025);
        s.drawDialArc(cx, cy, 1, 0x41454B);
        s.drawDialArc(cx, cy, value, accent);
        fill({cx - 18, cy - 18, 36, 36}, 0x31353B, 18);
        frameLine({cx - 18, cy - 18, 36, 36}, 0x45494D, 18);
        const double theta = (278 * value + 131) * std::numbers::pi / 180;
        s.line(cx + 8 * std::cos(theta), cy + 8 * std::sin(theta), cx + 15 * std::cos(theta),
               cy + 15 * std::sin(theta), nearWhite, 2, 1);
        const ControlId lockId = control::firstDialLock + k;
        const Rect lock = rect(lockId);
        const bool locked = (settings.dialLocks >> k) & 1u;
        s.drawLockIcon(lock.x + lock.w / 2, lock.y + lock.h / 2, locked,
                       locked            ? accent
                       : hovered(lockId) ? nearWhite
                                         : 0x707884);
        label(tl::dialNames[static_cast<std::size_t>(k)], {cx - 72, cy + 24, 144, 18}, 12.5, nearWhite);
        label(tl::dialDisplayText(k, settings.dials[static_cast<std::size_t>(k)]),
              {cx - 72, cy + 42, 144, 17}, 12.5, accent);
    }

    void buttonRow() {
        drawButton(s, look, control::undo, "Undo", controlFill, view.undoAvailable ? lightGrey : 0x676A70, 8);
        drawButton(s, look, control::shuffleDials, "Shuffle dials", controlFill, lightGrey, 9);
        box(control::reset, controlFill, "Reset", lightGrey);
    }

    void slider(ControlId id, std::string_view name, std::uint32_t accent, double value) {
        const Rect r = rect(id);
        const double cy = r.y + r.h / 2, x0 = r.x + 63, x1 = r.x + r.w - 69;
        const double knob = x0 + (x1 - x0) * value;
        label(name, {r.x, cy - 12, 63, 24}, 12.5, lightGrey, Align::nearEdge, false);
        s.line(x0, cy, x1, cy, 0x3D4249, 4, 1);
        s.line(x0, cy, knob, cy, accent, 4, 1);
        fill({knob - 5.5, cy - 5.5, 11, 11}, nearWhite, 5.5);
        const std::string text = id == control::dryWet ? tl::fixedText(100 * value, 0) + "%"
                                 : value > 0           ? tl::fixedText(40 * std::log10(value), 1) + " dB"
                                                       : "Mute";
        label(text, {x1 + 5, cy - 12, 64, 24}, 12, nearWhite, Align::farEdge);
    }

    void exportButtons() {
        const std::uint32_t labelRgb = loopIsCurrent(view) ? nearWhite : midGrey;
        drawButton(s, look, control::saveWav, "Save WAV", controlFill, labelRgb, 13);
        drawButton(s, look, control::dragExport, "Drag WAV", controlFill, labelRgb, 14);
        drawButton(s, look, control::vortel, "VORTEL", lime, background, 15);
    }

    Surface& s;
    WaveCache& cache;
    const tl::ViewSnapshot& view;
    const EngineValues& values;
    const PaneLook& look;
    const tl::Settings& settings;
    const int barCount;
    const tl::SectionOrder order;
};

constexpr std::array<std::string_view, 16> fixedHints = {
    "Colours follow the source when you press VORTEL.",
    "Drop a WAV or AIFF here or click to browse. Up to 30 seconds.",
    "Return to the built-in glass mallet sample.",
    "Enter a tempo from 40 to 300 BPM.",
    "Follow the project tempo when the host supplies it.",
    "Play with the DAW transport or trigger with a held MIDI note.",
    "Start or stop auditioning the loop. Preview is never saved.",
    "Enter a seed to reproduce a variation with the same settings.",
    "Undo the last change to the pattern or dials.",
    "Randomize unlocked dials around this style\u2019s defaults.",
    "Restore unlocked dials to this style\u2019s defaults.",
    "Blend the original repeating sample with the rendered texture.",
    "Set the level of both playback and exported audio.",
    "Save a stereo 24-bit WAV at 48 kHz.",
    "Drag into your DAW. A copy stays in Music/MORV TESK 1.0 Exports.",
    "Shuffle unlocked sections and create new grain patterns.",
};

}  // namespace

EngineValues engineValues(const tl::Engine& engine) {
    EngineValues values;
    values.preview = engine.preview.load() != 0;
    values.hostTempo = engine.hostTempo.load();
    values.hostPlay = engine.hostPlay.load();
    values.mix = engine.mix.load();
    values.output = engine.output.load();
    return values;
}

void drawButton(Surface& surface, const PaneLook& look, ControlId id, std::string_view label,
                std::uint32_t fill, std::uint32_t labelRgb, int glyph) {
    const Rect r = controlRect(id, look.hasSink);
    surface.roundRect(r.x, r.y, r.w, r.h, fill, 8, 1, false);
    if (look.hover == id) surface.roundRect(r.x, r.y, r.w, r.h, colour::nearWhite, 8, washOpacity, false);
    Rect box = r;
    if (glyph != 0) {
        surface.drawGlyph(glyph, r.x + 20, r.y + r.h / 2, labelRgb);
        box = {r.x + 20, r.y, r.w - 20, r.h};
    }
    surface.text(label, box.x, box.y, box.w, box.h, id == control::vortel ? 15 : 13, labelRgb, Align::centre,
                 true);
}

std::string_view hintText(ControlId hover, bool hasSink) {
    if (hover == control::loadSample && !hasSink)
        return "Choose a mono or stereo WAV or AIFF. Up to 30 seconds.";
    if (hover >= 0 && hover < static_cast<ControlId>(fixedHints.size()))
        return fixedHints[static_cast<std::size_t>(hover)];
    if (isStyle(hover)) return "Load a style. Locked dials keep their current values.";
    if (isLength(hover)) return "Changing length splits the source again and clears bar locks.";
    if (isDial(hover)) return tl::dialTooltips[static_cast<std::size_t>(hover - control::firstDial)];
    if (isDialLock(hover)) return "Lock this dial during shuffles, style changes and resets.";
    if (isBarBody(hover)) return "Click to vary this bar. The section stays the same.";
    if (isBarHeader(hover)) return "Lock or unlock the source section and its grain pattern.";
    return fixedHints[0];
}

std::string_view statusLineText(const tl::ViewSnapshot& view, const PaneLook& look) {
    if (view.failed) return "Render failed. Try a shorter length.";
    if (view.rendering) return "Rendering texture\u2026";
    if (!look.status.empty()) return look.status;
    if (look.previewUnavailable && look.hover == control::preview) return previewUnavailableText;
    return hintText(look.hover, look.hasSink);
}

std::string_view subtitleText(bool hasSink) {
    return hasSink ? MORV_INSTRUMENT_SUBTITLE : "STANDALONE";
}

void paintEditor(Surface& surface, WaveCache& cache, const tl::ViewSnapshot& view, const EngineValues& values,
                 const PaneLook& look) {
    Painter(surface, cache, view, values, look).paint();
}

}  // namespace morvwin
