/*
 * Converts between layout pixels and device pixels. The free functions check or derive a factor,
 * size the window with it and map mouse positions back. ScaledSurface multiplies each primitive
 * once and passes it to the surface it wraps; composite shapes are split into parts that come back
 * through its own methods, so they must stay in layout pixels until then.
 */
#include "editor/view_scale.h"

#include <algorithm>
#include <cmath>

#include "editor/primitive_shapes.h"

namespace morvwin {

bool isScaleFactor(double factor) {
    return factor >= minScaleFactor && factor <= maxScaleFactor;
}

// The cast keeps the division from being done in whole numbers: 144 DPI gives 1.5, not 1. 72 DPI
// would give 0.75 and is raised to 1.
double scaleForDpi(unsigned dpi) {
    if (dpi == 0) return minScaleFactor;
    return std::clamp(static_cast<double>(dpi) / baseDpi, minScaleFactor, maxScaleFactor);
}

int scaledLength(int layoutPx, double factor) {
    return static_cast<int>(std::lround(layoutPx * factor));
}

// At 1.5, device pixels 0, 1 and 2 map to 0, 1 and 1. floor rather than a plain cast keeps
// positions left of or above the window negative: -1 gives -1, not 0.
int layoutCoordinate(int devicePx, double factor) {
    return static_cast<int>(std::floor((devicePx + 0.5) / factor));
}

void ScaledSurface::line(double x1, double y1, double x2, double y2, std::uint32_t rgb, double width,
                         double opacity) {
    out.line(x1 * f, y1 * f, x2 * f, y2 * f, rgb, width * f, opacity);
}

void ScaledSurface::roundRect(double x, double y, double w, double h, std::uint32_t rgb, double radius,
                              double opacity, bool outline) {
    // roundRect's own outline pen stays 1 device pixel wide, so outlines take the other call, with
    // a pen of f, which is one layout pixel.
    if (outline)
        out.outlineRoundRect(x * f, y * f, w * f, h * f, rgb, radius * f, opacity, f);
    else
        out.roundRect(x * f, y * f, w * f, h * f, rgb, radius * f, opacity, false);
}

void ScaledSurface::outlineRoundRect(double x, double y, double w, double h, std::uint32_t rgb, double radius,
                                     double opacity, double penWidth) {
    out.outlineRoundRect(x * f, y * f, w * f, h * f, rgb, radius * f, opacity, penWidth * f);
}

void ScaledSurface::text(std::string_view utf8, double x, double y, double w, double h, double sizePx,
                         std::uint32_t rgb, Align align, bool bold) {
    out.text(utf8, x * f, y * f, w * f, h * f, sizePx * f, rgb, align, bold);
}

void ScaledSurface::polygon(const std::vector<PointF>& points, std::uint32_t rgb, double opacity) {
    // The buffer is overwritten by the next polygon, so the target must not hold on to the
    // reference it is given.
    scaled.resize(points.size());
    const auto factor = static_cast<float>(f);
    for (std::size_t i = 0; i < points.size(); ++i) scaled[i] = {points[i].x * factor, points[i].y * factor};
    out.polygon(scaled, rgb, opacity);
}

void ScaledSurface::arc(const ArcSpec& shape, std::uint32_t rgb, double width, bool roundCaps) {
    // Only the box is scaled; one factor for both axes leaves the angles as they are.
    const ArcSpec device{shape.x * f, shape.y * f, shape.w * f, shape.h * f, shape.startDeg, shape.sweepDeg};
    out.arc(device, rgb, width * f, roundCaps);
}

void ScaledSurface::drawDialArc(double cx, double cy, double value, std::uint32_t rgb) {
    // Calls this class's arc, not the target's, so that the box and the pen get scaled. A value of
    // 0 or less yields no arc and draws nothing.
    if (const auto a = dialArc(cx, cy, value)) arc(*a, rgb, dialArcPenWidth, true);
}

// Parts go through this surface, so their lines, boxes and arcs are scaled like everything else.
void ScaledSurface::drawLockIcon(double x, double y, bool locked, std::uint32_t rgb) {
    drawParts(*this, lockIconParts(x, y, locked), rgb,
              [&](const ArcSpec& a, double width) { arc(a, rgb, width, false); });
}

// An unknown glyph number has no parts, so nothing is drawn.
void ScaledSurface::drawGlyph(int glyph, double x, double y, std::uint32_t rgb) {
    drawParts(*this, glyphParts(glyph, x, y), rgb,
              [&](const ArcSpec& a, double width) { arc(a, rgb, width, false); });
}

}  // namespace morvwin
