// The drawing primitives the painter and the waveform drawings use. The GDI+ canvas implements
// them on Windows; a recording surface implements them for the tests.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace morvwin {

enum class Align { nearEdge, centre, farEdge };  // near, centre and far (names clear of the Windows macros)

struct PointF {
    float x = 0, y = 0;
};

struct ArcSpec;

// Coordinates are window pixels; colours are 0xRRGGBB with an opacity from 0 to 1.
class Surface {
  public:
    virtual ~Surface() = default;

    virtual void line(double x1, double y1, double x2, double y2, std::uint32_t rgb, double width,
                      double opacity) = 0;
    virtual void roundRect(double x, double y, double w, double h, std::uint32_t rgb, double radius,
                           double opacity, bool outline) = 0;
    // One line of UTF-8 text, vertically centred in its box.
    virtual void text(std::string_view utf8, double x, double y, double w, double h, double sizePx,
                      std::uint32_t rgb, Align align, bool bold) = 0;
    // Filled with the alternate rule; fewer than 3 points draw nothing.
    virtual void polygon(const std::vector<PointF>& points, std::uint32_t rgb, double opacity) = 0;
    virtual void drawDialArc(double cx, double cy, double value, std::uint32_t rgb) = 0;
    virtual void drawLockIcon(double x, double y, bool locked, std::uint32_t rgb) = 0;
    virtual void drawGlyph(int glyph, double x, double y, std::uint32_t rgb) = 0;
    // An opaque arc of the given pen width, with round caps or plain ones.
    virtual void arc(const ArcSpec& shape, std::uint32_t rgb, double width, bool roundCaps) = 0;
    // A rounded-rectangle outline with a pen of the given width; roundRect's outline is 1 pixel.
    virtual void outlineRoundRect(double x, double y, double w, double h, std::uint32_t rgb, double radius,
                                  double opacity, double penWidth) = 0;

  protected:
    Surface() = default;
    Surface(const Surface&) = default;
    Surface& operator=(const Surface&) = default;
};

}  // namespace morvwin
