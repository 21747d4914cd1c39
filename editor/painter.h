// Draws one complete 940 x 672 editor frame from an engine snapshot, in a fixed order.
#pragma once

#include <string>
#include <string_view>

#include "editor/control_id.h"
#include "editor/pane_look.h"
#include "editor/surface.h"
#include "editor/wave_cache.h"
#include "engine/engine.h"

namespace morvwin {

// The engine's single values a frame shows, read without the lock.
struct EngineValues {
    bool preview = false;
    double hostTempo = 0.0;  // positive when the host supplies a tempo
    double hostPlay = 0.0;   // above 0.5: "Host play"
    double mix = 1.0;        // "Dry/Wet", 0..1
    double output = 0.78;    // "Output", 0..1
};

EngineValues engineValues(const tl::Engine& engine);

// The standard button: a rounded fill, the hover wash, an optional glyph and a bold label.
void drawButton(Surface& surface, const PaneLook& look, ControlId id, std::string_view label,
                std::uint32_t fill, std::uint32_t labelRgb, int glyph);

// The hint shown on the status line for the control under the mouse.
std::string_view hintText(ControlId hover, bool hasSink);

// Why Preview cannot play, on the status line over the button and when it is pressed.
inline constexpr std::string_view previewUnavailableText =
    "No audio output. Choose a device in Windows and reopen MORV TESK.";

// The status line: a failed render, then a running one, then the message, then the hint.
std::string_view statusLineText(const tl::ViewSnapshot& view, const PaneLook& look);

// The top bar's subtitle: the Instrument's build with a sink, "STANDALONE" without.
std::string_view subtitleText(bool hasSink);

// Paints the frame; updates only the waveform cache.
void paintEditor(Surface& surface, WaveCache& cache, const tl::ViewSnapshot& view, const EngineValues& values,
                 const PaneLook& look);

}  // namespace morvwin
