// One waveform of the editor: layered, filled outlines around a centre line, computed from a
// segment of stereo frames and normalised to that segment's own peak.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "editor/surface.h"
#include "engine/source.h"

namespace morvwin {

enum class WaveKind { bar, source };

struct WaveDrawing {
    std::array<std::vector<PointF>, 5> outlines;  // a source segment uses only the first
    double x = 0, y = 0, w = 0;                   // left end, centre line, width
    WaveKind kind = WaveKind::bar;
};

// Column counts: at least 48 and about 1.43 per pixel for a bar, at least 10 and about 1.75 per
// pixel for a source segment.
int waveColumnCount(WaveKind kind, double width);

// Fills `drawing` from segment s of m of `frames`, drawn at x..x+w around centre line y with half
// height h, in layout pixels. Its columns follow the width it is drawn at: w times `scale`.
void buildWaveDrawing(std::span<const tl::StereoFrame> frames, int s, int m, double x, double y, double w,
                      double h, WaveKind kind, WaveDrawing& drawing, double scale = 1.0);

// A source segment fills its outline; a bar fills its five outlines and draws a faint white
// centre line over them.
void drawWaveDrawing(Surface& surface, const WaveDrawing& drawing, std::uint32_t rgb);

}  // namespace morvwin
