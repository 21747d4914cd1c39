// The drawing surface on Windows: one GDI+ graphics object on a device context.
#pragma once

#include <windows.h>

#include "editor/primitive_shapes.h"
#include "editor/surface.h"

namespace Gdiplus {
struct GpGraphics;
}

namespace morvwin {

// GDI+ must be started by the caller. No primitive throws for a GDI+ failure: the last nonzero
// status is kept and drawing goes on, so a failed brush, pen, font or path loses only its item.
class Canvas final : public Surface {
  public:
    explicit Canvas(HDC dc);
    ~Canvas() override;
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // The last nonzero GDI+ status of any call made through this canvas; 0 when all succeeded.
    int lastStatus() const { return status; }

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
    void keep(int callStatus);
    void fillOrDraw(double x, double y, double w, double h, std::uint32_t rgb, double radius, double opacity,
                    double penWidth);

    Gdiplus::GpGraphics* graphics = nullptr;
    int status = 0;
};

}  // namespace morvwin
