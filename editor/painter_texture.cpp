// The texture panel: its heading, the sections, the length buttons, the bars and the playhead.
#include <cmath>
#include <string>

#include "editor/frame_painter.h"
#include "editor/waveforms.h"
#include "engine/number_text.h"

namespace morvwin {

using namespace colour;

void Painter::texturePanel() {
    fill({22, 138, 896, 184}, 0x101215, 11);
    frameLine({22, 138, 896, 184}, outline, 11);
    label("TEXTURE", {40, 148, 72, 26}, 11, lime, Align::nearEdge);
    const int bars = settings.barCount;
    // A bar is four beats of 60 / tempo seconds, so 240 / tempo each: 4 bars at 120 BPM read 8.00
    // s.
    const std::string length = std::to_string(bars) + (bars == 1 ? " bar" : " bars") + "   \u00b7   " +
                               tl::fixedText(bars * 240.0 / settings.tempo, 2) + " s";
    label(length, {117, 148, 121, 26}, 12.5, lightGrey, Align::nearEdge, false);
    box(control::seed, controlFill, format("#    Seed    %06u", settings.seed).view(), nearWhite);
}

void Painter::sections() {
    // Settings without a section map have no letters to show, so a note takes the place of the
    // whole row.
    if (!settings.mapped) {
        label("Legacy   \u00b7   VORTEL to map", {400, 148, 198, 26}, 11.5, lightGrey, Align::centre,
              false);
        return;
    }
    const int n = barCount;
    label("SOURCE", n < 5 ? Rect{420, 148, 60, 26} : Rect{397, 148, 54, 26}, 10.5, lightGrey,
          Align::nearEdge);
    // Up to 4 chips are wide, 8 are narrow, and 16 wrap into two rows of eight. With 16, chip 9
    // lands in column 1 of row 1, at x 453 + 21 = 474 and y 146 + 16 = 162.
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

void Painter::lengthButtons() {
    label("BARS", {624, 148, 48, 26}, 10.5, midGrey, Align::farEdge);
    // Each step doubles the length, so button 3 stands for 8 bars.
    for (int i = 0; i < control::lengthCount; ++i) {
        const int bars = 1 << i;
        const bool current = settings.barCount == bars;
        box(control::firstLength + i, current ? lime : controlFill, format("%d", bars).view(),
            current ? background : lightGrey);
    }
}

// Here j is the position in time, and order[j] names the source section played there. The letter
// and colour follow the section, while the number, the lock bit and the hover follow the position.
// A shuffled section therefore keeps its colour wherever it lands.
void Painter::bar(int j, bool shown) {
    const int n = barCount;
    const BarGeometry g = barGeometry(n, j);
    const double bx = g.x, a = g.width;
    const int section = order[static_cast<std::size_t>(j)];
    const std::uint32_t c = settings.mapped ? colour::section(section) : midGrey;
    const bool locked = (settings.barLocks >> j) & 1u;
    const bool header = hovered(control::firstBarHeader + j);
    const bool under = header || hovered(control::firstBarBody + j);
    const Rect body{bx, BarGeometry::top, a, BarGeometry::height};
    // A lock outranks the hover in the tint, so a locked bar does not change its fill under the
    // mouse.
    fill(body, c, 7, locked ? 0.135 : under ? 0.11 : 0.066);
    if (locked) s.roundRect(body.x, body.y, body.w, body.h, c, 7, 0.62, true);
    fill({bx + 2, 185, a - 4, 2}, c, 1, 0.82);
    const Rect chip = n == 16 ? Rect{bx + 4, 194, 18, 18} : Rect{bx + 10, 194, 23, 18};
    fill(chip, c, 4, 0.17);
    const char letter[2] = {settings.mapped ? static_cast<char>('A' + section) : '*', 0};
    label(letter, chip, 11.5, c);
    // Sixteen bars are too narrow for a number beside the chip, so it moves to the foot of the bar
    // without the word.
    if (n == 16)
        label(format("%02d", j + 1).view(), {bx, 289, a, 18}, 10, lightGrey);
    else
        label(format("BAR %02d", j + 1).view(), {bx + (n == 8 ? 36 : 42), 194, a - 61, 18},
              n == 8 ? 9 : 10.5, 0xCAD0D6, Align::nearEdge);
    const double lockX = bx + a - (n == 16 ? 13 : 17);
    s.drawLockIcon(lockX, 203, locked, locked || header ? c : 0x9199A3);
    for (int q = 1; q <= 3; ++q) fill({bx + a * q / 4, 219, 1, 81}, c, 0, 0.085);
    if (n < 16) {
        // Up to 4 bars get 17 ticks with every fourth one tall, 8 bars get 9 with every second one
        // tall, so both show five tall ticks. Tall and short ticks end at the same height, 297 + 5
        // = 300 + 2.
        const int steps = n < 5 ? 16 : 8;
        const int majorEvery = n < 5 ? 4 : 2;
        for (int i = 0; i <= steps; ++i) {
            const bool major = i % majorEvery == 0;
            fill({bx + 7 + i * (a - 14) / steps, major ? 297.0 : 300.0, 1, major ? 5.0 : 2.0}, c, 0,
                 major ? 0.56 : 0.27);
        }
    }
    s.line(bx + 5, 256, bx + a - 5, 256, c, 0.6, 0.33);
    // An outdated waveform stays visible in grey until a new loop replaces it.
    if (shown)
        drawWaveDrawing(s, cache.drawings[static_cast<std::size_t>(WaveCache::firstBarEntry + j)],
                        loopIsCurrent(view) ? c : midGrey);
}

void Painter::playhead() {
    // Written as a negated comparison so that NaN is turned away along with negative values.
    // Infinity passes and is put at 0 below.
    if (!(look.shownPlayhead >= 0)) return;
    const int n = barCount;
    const double v = std::isfinite(look.shownPlayhead)
                         ? std::clamp(static_cast<double>(look.shownPlayhead), 0.0, 1.0)
                         : 0.0;
    // At v = 1 the product equals n, one past the last bar, so the minimum keeps the line at the
    // end of the last bar.
    const int b = std::min(n - 1, static_cast<int>(n * v));
    const BarGeometry g = barGeometry(n, 0);
    // The line moves within each bar's inner width and jumps the gap to the next. With 4 bars and
    // v = 0.625, bar 2 is half played: 0.5 * 204 + 218 * 2 + 41 = 579. The 41 is the lane's left
    // edge, 36, plus a 5 pixel inset.
    const double x = (n * v - b) * (g.width - 10) + g.pitch * b + 41;
    fill({x - 2, 216, 4, 81}, nearWhite, 0, 0.14);
    fill({x - 0.65, 216, 1.3, 81}, nearWhite, 0);
    fill({x - 2.5, 214, 5, 4}, nearWhite, 1.5);
}

}  // namespace morvwin
