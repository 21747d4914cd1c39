// The dial panel and the bottom row: the dials, the pattern buttons, the sliders and the exports.
#include <cmath>
#include <numbers>
#include <string>

#include "editor/frame_painter.h"
#include "editor/waveforms.h"
#include "engine/number_text.h"

namespace morvwin {

using namespace colour;

void Painter::dialPanel() {
    fill({22, 334, 896, 210}, controlFill, 11);
    frameLine({22, 334, 896, 210}, outline, 11);
    s.line(36, 439, 904, 439, outline, 1, 1);
}

// The index k ties everything together: the control id, the stored value, the lock bit and the
// name all use it. Dials 0 to 5 take the lime accent and the later ones lavender.
void Painter::dial(int k) {
    const ControlId id = control::firstDial + k;
    const Rect r = rect(id);
    const double cx = r.x + r.w / 2, cy = r.y + 34;
    const std::uint32_t accent = k < 6 ? lime : lavender;
    const double value = settings.dials[static_cast<std::size_t>(k)];
    // The first dial of each group of six has no neighbour on its left and so gets no divider.
    if (k % 6 != 0) s.line(r.x, r.y + 9, r.x, r.y + 84, outline, 1, 1);
    if (hovered(id)) fill({r.x + 4, r.y + 1, r.w - 8, r.h - 2}, nearWhite, 8, 0.025);
    // The full track is drawn first with value 1, then the value's own arc over it.
    s.drawDialArc(cx, cy, 1, 0x41454B);
    s.drawDialArc(cx, cy, value, accent);
    fill({cx - 18, cy - 18, 36, 36}, 0x31353B, 18);
    frameLine({cx - 18, cy - 18, 36, 36}, 0x45494D, 18);
    // The pointer sweeps 278 degrees starting at 131. As y grows downwards, angles run clockwise:
    // 0 points to the lower left, 0.5 gives 139 + 131 = 270, straight up, and 1 gives 409, the
    // lower right.
    const double theta = (278 * value + 131) * std::numbers::pi / 180;
    s.line(cx + 8 * std::cos(theta), cy + 8 * std::sin(theta), cx + 15 * std::cos(theta),
           cy + 15 * std::sin(theta), nearWhite, 2, 1);
    const ControlId lockId = control::firstDialLock + k;
    const Rect lock = rect(lockId);
    // Bit k of the mask belongs to dial k.
    const bool locked = (settings.dialLocks >> k) & 1u;
    s.drawLockIcon(lock.x + lock.w / 2, lock.y + lock.h / 2, locked,
                   locked            ? accent
                   : hovered(lockId) ? nearWhite
                                     : 0x707884);
    label(tl::dialNames[static_cast<std::size_t>(k)], {cx - 72, cy + 24, 144, 18}, 12.5, nearWhite);
    label(tl::dialDisplayText(k, settings.dials[static_cast<std::size_t>(k)]),
          {cx - 72, cy + 42, 144, 17}, 12.5, accent);
}

void Painter::buttonRow() {
    // Without an undo step the label is dimmed, but the button keeps its place and its hover wash.
    drawButton(s, look, control::undo, "Undo", controlFill, view.undoAvailable ? lightGrey : 0x676A70, 8);
    drawButton(s, look, control::shuffleDials, "Shuffle dials", controlFill, lightGrey, 9);
    box(control::reset, controlFill, "Reset", lightGrey);
}

// Expects a value from 0 to 1. The track leaves 63 pixels on the left for the name and 69 on the
// right for the reading, and the knob's centre reaches both ends of it.
void Painter::slider(ControlId id, std::string_view name, std::uint32_t accent, double value) {
    const Rect r = rect(id);
    const double cy = r.y + r.h / 2, x0 = r.x + 63, x1 = r.x + r.w - 69;
    const double knob = x0 + (x1 - x0) * value;
    label(name, {r.x, cy - 12, 63, 24}, 12.5, lightGrey, Align::nearEdge, false);
    s.line(x0, cy, x1, cy, 0x3D4249, 4, 1);
    s.line(x0, cy, knob, cy, accent, 4, 1);
    fill({knob - 5.5, cy - 5.5, 11, 11}, nearWhite, 5.5);
    // The level reads as 40 times the logarithm, which is the decibel figure for a gain of value
    // squared: 0.5 shows -12.0 dB and 0.78 shows -4.3 dB. Zero has no logarithm, hence the
    // separate "Mute".
    const std::string text = id == control::dryWet ? tl::fixedText(100 * value, 0) + "%"
                             : value > 0           ? tl::fixedText(40 * std::log10(value), 1) + " dB"
                                                   : "Mute";
    label(text, {x1 + 5, cy - 12, 64, 24}, 12, nearWhite, Align::farEdge);
}

void Painter::exportButtons() {
    // The labels of both WAV buttons turn grey while the loop does not match the current settings;
    // VORTEL keeps its colours.
    const std::uint32_t labelRgb = loopIsCurrent(view) ? nearWhite : midGrey;
    drawButton(s, look, control::saveWav, "Save WAV", controlFill, labelRgb, 13);
    drawButton(s, look, control::dragExport, "Drag WAV", controlFill, labelRgb, 14);
    drawButton(s, look, control::vortel, "VORTEL", lime, background, 15);
}

}  // namespace morvwin
