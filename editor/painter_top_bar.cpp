// The top bar: the logo and title, tempo, sync and mode or the standalone tempo, Preview, the
// sample box and the style buttons.
#include <string>

#include "editor/frame_painter.h"
#include "editor/waveforms.h"
#include "engine/number_text.h"

namespace morvwin {

using namespace colour;

void Painter::logoAndTitle() {
    // Each row holds the x of one upright stroke, then its top and bottom y.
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

void Painter::topBarWithSink() {
    box(control::tempo, controlFill, tl::fixedText(settings.tempo, 2) + "  BPM", nearWhite);
    const bool sync = settings.syncToHost != 0;
    // Sync that is switched on but has no tempo from the host yet shows the ellipsis, so the user
    // can tell waiting from working.
    const std::string_view syncText = !sync ? "Manual" : values.hostTempo > 0 ? "Sync on" : "Sync\u2026";
    box(control::sync, sync ? 0x2A3523 : controlFill, syncText, sync ? lime : lightGrey);
    // The host's play value is a floating-point number used as a switch, with 0.5 as the
    // threshold.
    if (values.hostPlay > 0.5)
        drawButton(s, look, control::mode, "Host play", 0x342E47, lavender, 5);
    else
        drawButton(s, look, control::mode, "MIDI gate", controlFill, lightGrey, 5);
}

// Without a sink there is no host to follow, so sync and mode are left out and tempo takes fixed
// coordinates of its own. These must agree with the tempo rectangle that controlRect gives for
// this layout, or clicks miss the drawing.
void Painter::topBarWithoutSink() {
    label("TEMPO", {506, 16, 70, 36}, 10, midGrey, Align::farEdge);
    fill({594, 16, 177, 36}, hovered(control::tempo) ? outline : controlFill, 8);
    label(tl::fixedText(settings.tempo, 2) + "  BPM", {594, 16, 153, 36}, 14, nearWhite);
    // Two strokes meeting at (747, 36) form a small arrowhead pointing down.
    s.line(743, 32, 747, 36, lightGrey, 1.5, 1);
    s.line(747, 36, 751, 32, lightGrey, 1.5, 1);
}

// Missing audio output is tested first, so a preview flag that is still set cannot show "Stop".
// The glyph -1 counts as a glyph in drawButton, so the label keeps the same offset in all three
// states.
void Painter::previewButton() {
    if (look.previewUnavailable)
        drawButton(s, look, control::preview, "No audio", controlFill, midGrey, 6);
    else if (values.preview)
        drawButton(s, look, control::preview, "Stop", lime, background, -1);
    else
        drawButton(s, look, control::preview, "Preview", 0x2C3035, nearWhite, 6);
}

void Painter::sourceBox() {
    const Rect r = rect(control::loadSample);
    // During a drag the box becomes a drop target and returns early: the sample's name, its
    // waveform and the Demo button are not drawn until the drag ends.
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
    // Borrowed from the snapshot, which keeps the source alive while the frame is painted. Without
    // a source the name is empty and the length reads 0.00 s.
    const tl::Source* source = view.source.get();
    label(source ? std::string_view(source->name) : std::string_view(), {70, 77, 158, 23}, 13.5,
          nearWhite, Align::nearEdge);
    // Frames divided by the render rate give seconds, so this is the length of the audio held
    // after loading, not of a file that was cut short.
    const double seconds = source ? static_cast<double>(source->frames.size()) / tl::renderRate : 0.0;
    const bool truncated = source && source->truncated;
    label(tl::fixedText(seconds, 2) + " s   \u00b7   " + (truncated ? "First 30 s" : "Load sample"),
          {70, 99, 160, 18}, 11.5, lightGrey, Align::nearEdge, false);
    drawSourceDrawings(cache, view, s, look.scale);
    box(control::demo, 0x2E3137, "Demo", lightGrey);
}

void Painter::stylePanel() {
    fill({447, 70, 471, 54}, controlFill, 10);
    frameLine({447, 70, 471, 54}, outline, 10);
    // The loop index serves as style number, id offset and name index at once, so the names must
    // stay in the order of the ids. A style number outside the range highlights no button.
    for (int i = 0; i < control::styleCount; ++i) {
        const bool current = settings.style == i;
        box(control::firstStyle + i, current ? lavender : controlFill,
            tl::styleNames[static_cast<std::size_t>(i)], current ? background : lightGrey);
    }
}

}  // namespace morvwin
