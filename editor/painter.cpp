/*
 * Draws the editor's whole frame in one pass and works out the words that go with it. paintEditor
 * builds a Painter for a single frame, and its paint method calls the drawing steps back to front,
 * so panels lie under the controls on them. The engine's single values are copied once by
 * engineValues and the rest comes from the snapshot and the look, which keeps one frame consistent
 * with itself. The status line picks its text by priority and falls back to the hint for the
 * hovered control.
 */
#include "editor/painter.h"

#include <array>

#include "editor/frame_painter.h"
#include "editor/layout.h"
#include "editor/palette.h"
#include "editor/waveforms.h"
#include "engine/number_text.h"

#ifndef MORV_INSTRUMENT_SUBTITLE
#error "MORV_INSTRUMENT_SUBTITLE names the Instrument's build on the top bar"
#endif

namespace morvwin {

namespace {

using namespace colour;

// The position in this table is the control id: hintText indexes it directly with ids 0 to 15.
// Reordering entries here without the ids puts hints on the wrong controls. Entry 0 doubles as the
// hint when no other test matches.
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

// Order matters, since later shapes cover earlier ones. The background fill goes first and covers
// the whole frame, so nothing of the previous frame has to be erased.
void Painter::paint() {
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
    // Brings the cached waveforms up to date before the bars draw from them. When it returns
    // false, the bars appear without waveforms and the playhead is left out.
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

// Each value is loaded on its own, so two of them may come from slightly different moments.
// Painting from this copy keeps a value from changing halfway through a frame.
EngineValues engineValues(const tl::Engine& engine) {
    EngineValues values;
    values.preview = engine.preview.load() != 0;
    values.hostTempo = engine.hostTempo.load();
    values.hostPlay = engine.hostPlay.load();
    values.mix = engine.mix.load();
    values.output = engine.output.load();
    return values;
}

// A glyph of 0 means none, while another number, negative ones included, also moves the label. For
// a button at x 200 and 100 wide, the glyph is centred at 220 and the label is centred between 220
// and 300.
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
    // The lower bound is needed because a negative id would turn into a huge index in the cast.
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

// The result may point into look.status, so it must not be kept longer than the look it came from.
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
