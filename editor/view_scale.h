// The editor drawn at a display scale: the window's size, mouse positions back in layout pixels,
// and a drawing surface that turns the painter's layout pixels into device pixels.
#pragma once

#include "editor/surface.h"

namespace morvwin {

inline constexpr double minScaleFactor = 1.0;
inline constexpr double maxScaleFactor = 4.0;
inline constexpr unsigned baseDpi = 96;

// Factors from 1 to 4 are drawn; anything else (NaN included) is refused.
bool isScaleFactor(double factor);

// The factor for a monitor's DPI, kept within 1 to 4; 96 DPI and unknown (0) give 1.
double scaleForDpi(unsigned dpi);

// A layout length in device pixels, rounded to whole pixels: 940 at 1.5 gives 1410.
int scaledLength(int layoutPx, double factor);

// The layout pixel under the centre of a device pixel; the identity at a factor of 1.
int layoutCoordinate(int devicePx, double factor);

// Forwards every primitive to `target` with positions, sizes, radii, pen widths and text sizes
// multiplied by the factor. The dial arc, padlock and glyphs are drawn from their scaled parts.
class ScaledSurface final : public Surface {
  public:
    ScaledSurface(Surface& target, double factor) : out(target), f(factor) {}

    void line(double x1, double y1, double x2, double y2, std::uint32_t rgb, double width,
              double opacity) override;
    void roundRect(double x, double y, double w, double h, std::uint32_t rgb, double radius, double opacity,
                   bool outline) override;
    void text(std::string_view utf8, double x, double y, double w, double h, double sizePx, std::uint32_t rgb,
              Align align, bool bold) override;
    void polygon(const std::vector<PointF>& points, std::uint32_t rgb, double opacity) override;
    void drawDialArc(double cx, double cy, double value, std::uint32_t rgb) override;
    void drawLockIcon(double x, double y, bool locked, std::uint32_t rgb) override;
    void drawGlyph(int glyph, double x, double y, std::uint32_t rgb) override;
    void arc(const ArcSpec& shape, std::uint32_t rgb, double width, bool roundCaps) override;
    void outlineRoundRect(double x, double y, double w, double h, std::uint32_t rgb, double radius,
                          double opacity, double penWidth) override;

  private:
    Surface& out;
    double f;
    std::vector<PointF> scaled;  // reused by polygon, so a warm frame allocates no point lists
};

}  // namespace morvwin
