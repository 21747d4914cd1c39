/*
 * Draws the editor's lines, boxes, text, polygons and icons through the flat GDI+ functions, on
 * one graphics object made from a device context. Each primitive creates the pens, brushes, paths
 * or fonts it needs, holds them in small owners on the stack and frees them on return. The
 * statuses of creating, setting and drawing calls go through one method that records failures
 * without stopping, so a call may be handed a null object and then adds its own error.
 */
#include "editor/canvas_win.h"

#include <string>

#include "editor/colour.h"
#include "editor/font_family_win.h"
#include "editor/gdiplus_win.h"
#include "editor/primitive_shapes.h"
#include "editor/wide_text_win.h"

namespace morvwin {

namespace {

Gdiplus::REAL real(double v) {
    return static_cast<Gdiplus::REAL>(v);
}

// The process-wide generic typographic format, fetched on the first text and never freed.
Gdiplus::GpStringFormat* genericTypographic(int& status) {
    static Gdiplus::GpStringFormat* format = nullptr;
    // The static initialiser runs once and fills the format as a side effect. A failed fetch is
    // not tried again: later calls get the same null format and the same status.
    static const int fetched = flat::GdipStringFormatGetGenericTypographic(&format);
    status = fetched;
    return format;
}

// Owners of the per-call GDI+ objects.
struct Pen {
    // Stays null when creation fails, which the destructor checks. The owners must not be copied,
    // or two of them would delete the same object; this holds for the structs below too.
    Gdiplus::GpPen* pen = nullptr;
    ~Pen() {
        if (pen) flat::GdipDeletePen(pen);
    }
};
struct Brush {
    Gdiplus::GpSolidFill* brush = nullptr;
    ~Brush() {
        if (brush) flat::GdipDeleteBrush(brush);
    }
};
struct Path {
    Gdiplus::GpPath* path = nullptr;
    ~Path() {
        if (path) flat::GdipDeletePath(path);
    }
};
struct Font {
    Gdiplus::GpFontFamily* family = nullptr;
    Gdiplus::GpFont* font = nullptr;
    ~Font() {
        // Released in the reverse of the order in which text creates them.
        if (font) flat::GdipDeleteFont(font);
        if (family) flat::GdipDeleteFontFamily(family);
    }
};
struct Format {
    Gdiplus::GpStringFormat* format = nullptr;
    ~Format() {
        if (format) flat::GdipDeleteStringFormat(format);
    }
};

}  // namespace

Canvas::Canvas(HDC dc) {
    keep(flat::GdipCreateFromHDC(dc, &graphics));
    // Coordinates and widths given to the primitives are therefore device pixels, as long as no
    // transform is set on the graphics object.
    keep(flat::GdipSetPageUnit(graphics, Gdiplus::UnitPixel));
    keep(flat::GdipSetSmoothingMode(graphics, Gdiplus::SmoothingModeAntiAlias));
    keep(flat::GdipSetTextRenderingHint(graphics, Gdiplus::TextRenderingHintClearTypeGridFit));
}

Canvas::~Canvas() {
    // GDI+ must still be running at this point. The device context itself is not released here.
    if (graphics) flat::GdipDeleteGraphics(graphics);
}

void Canvas::keep(int callStatus) {
    // A success never clears an earlier failure: statuses 0, 2, 0 leave 2, while 0, 2, 3 leave 3.
    if (callStatus != 0) status = callStatus;
}

void Canvas::line(double x1, double y1, double x2, double y2, std::uint32_t rgb, double width,
                  double opacity) {
    Pen pen;
    keep(flat::GdipCreatePen1(argbOf(rgb, opacity), real(width), Gdiplus::UnitWorld, &pen.pen));
    keep(flat::GdipSetPenStartCap(pen.pen, Gdiplus::LineCapRound));
    keep(flat::GdipSetPenEndCap(pen.pen, Gdiplus::LineCapRound));
    // The digits are part of the function's exported name in GDI+.
    keep(flat::GdipSetPenDashCap197819(pen.pen, Gdiplus::DashCapRound));
    keep(flat::GdipDrawLine(graphics, pen.pen, real(x1), real(y1), real(x2), real(y2)));
}

void Canvas::roundRect(double x, double y, double w, double h, std::uint32_t rgb, double radius,
                       double opacity, bool outline) {
    fillOrDraw(x, y, w, h, rgb, radius, opacity, outline ? 1.0 : 0.0);
}

void Canvas::outlineRoundRect(double x, double y, double w, double h, std::uint32_t rgb, double radius,
                              double opacity, double penWidth) {
    // A width of 0 or less does not hide the outline but fills the shape.
    fillOrDraw(x, y, w, h, rgb, radius, opacity, penWidth);
}

// A pen width of 0 fills the path.
void Canvas::fillOrDraw(double x, double y, double w, double h, std::uint32_t rgb, double radius,
                        double opacity, double penWidth) {
    const bool outline = penWidth > 0;
    // For example, 0xFF8000 at opacity 0.5 gives alpha 128 and so 0x80FF8000.
    const std::uint32_t argb = argbOf(rgb, opacity);
    const RoundRectPath shape = roundRectPath(x, y, w, h, radius);
    Path path;
    keep(flat::GdipCreatePath(Gdiplus::FillModeAlternate, &path.path));
    switch (shape.kind) {
        case RoundRectPath::Kind::rectangle:
            keep(flat::GdipAddPathRectangle(path.path, real(x), real(y), real(w), real(h)));
            break;
        case RoundRectPath::Kind::ellipse:
            keep(flat::GdipAddPathEllipse(path.path, real(x), real(y), real(w), real(h)));
            break;
        case RoundRectPath::Kind::arcs:
            // GDI+ joins each arc to the end of the one before with a straight line, which forms
            // the sides, so the order of the arcs matters. Closing the figure adds the last side.
            for (const ArcSpec& a : shape.arcs)
                keep(flat::GdipAddPathArc(path.path, real(a.x), real(a.y), real(a.w), real(a.h),
                                          real(a.startDeg), real(a.sweepDeg)));
            keep(flat::GdipClosePathFigure(path.path));
            break;
    }
    if (outline) {
        Pen pen;
        // The pen is centred on the path, so half its width falls outside the given rectangle.
        keep(flat::GdipCreatePen1(argb, real(penWidth), Gdiplus::UnitWorld, &pen.pen));
        keep(flat::GdipDrawPath(graphics, pen.pen, path.path));
    } else {
        Brush brush;
        keep(flat::GdipCreateSolidFill(argb, &brush.brush));
        keep(flat::GdipFillPath(graphics, brush.brush, path.path));
    }
}

void Canvas::text(std::string_view utf8, double x, double y, double w, double h, double sizePx,
                  std::uint32_t rgb, Align align, bool bold) {
    const std::wstring text = wideFromUtf8(utf8);
    int genericStatus = 0;
    Gdiplus::GpStringFormat* generic = genericTypographic(genericStatus);
    // Recorded on every call, so a failed first fetch shows up on each canvas that draws text.
    keep(genericStatus);
    Brush brush;
    keep(flat::GdipCreateSolidFill(argbOf(rgb, 1), &brush.brush));
    Font font;
    keep(createEditorFontFamily(&font.family));
    // With UnitPixel the size is taken in pixels and does not grow with the screen's DPI.
    keep(flat::GdipCreateFont(font.family, real(sizePx), bold ? Gdiplus::FontStyleBold : Gdiplus::FontStyleRegular,
                              Gdiplus::UnitPixel, &font.font));
    Format format;
    // The generic format is shared by the whole process, so the settings below go to a private
    // copy.
    keep(flat::GdipCloneStringFormat(generic, &format.format));
    // This replaces the clone's flags instead of adding to them. NoWrap is then the only one set,
    // so the text stays on one line and is clipped to its box.
    keep(flat::GdipSetStringFormatFlags(format.format, Gdiplus::StringFormatFlagsNoWrap));
    const Gdiplus::StringAlignment horizontal = align == Align::nearEdge ? Gdiplus::StringAlignmentNear
                                           : align == Align::centre ? Gdiplus::StringAlignmentCenter
                                                                    : Gdiplus::StringAlignmentFar;
    keep(flat::GdipSetStringFormatAlign(format.format, horizontal));
    keep(flat::GdipSetStringFormatLineAlign(format.format, Gdiplus::StringAlignmentCenter));
    keep(flat::GdipSetStringFormatTrimming(format.format, Gdiplus::StringTrimmingEllipsisCharacter));
    // One unit is added above and below without moving the text, which is centred vertically: y =
    // 10 and h = 12 become 9 to 23, and the centre stays at 16.
    const Gdiplus::RectF box(real(x), real(y - 1), real(w), real(h + 2));
    keep(flat::GdipDrawString(graphics, text.c_str(), static_cast<INT>(text.size()), font.font, &box,
                              format.format, brush.brush));
}

void Canvas::polygon(const std::vector<PointF>& points, std::uint32_t rgb, double opacity) {
    // Fewer than three points enclose no area; nothing is drawn and the status stays as it was.
    if (points.size() < 3) return;
    std::vector<Gdiplus::PointF> gpPoints;
    gpPoints.reserve(points.size());
    for (const PointF& p : points) gpPoints.emplace_back(p.x, p.y);
    Brush brush;
    keep(flat::GdipCreateSolidFill(argbOf(rgb, opacity), &brush.brush));
    // GDI+ closes the outline itself. In alternate mode, areas that a self-crossing outline
    // encloses twice stay empty.
    keep(flat::GdipFillPolygon(graphics, brush.brush, gpPoints.data(), static_cast<INT>(gpPoints.size()),
                               Gdiplus::FillModeAlternate));
}

void Canvas::arc(const ArcSpec& a, std::uint32_t rgb, double width, bool roundCaps) {
    Pen pen;
    keep(flat::GdipCreatePen1(argbOf(rgb, 1), real(width), Gdiplus::UnitWorld, &pen.pen));
    // Without this the pen keeps GDI+'s flat caps and the stroke stops exactly at the start and
    // end angles.
    if (roundCaps) {
        keep(flat::GdipSetPenStartCap(pen.pen, Gdiplus::LineCapRound));
        keep(flat::GdipSetPenEndCap(pen.pen, Gdiplus::LineCapRound));
        keep(flat::GdipSetPenDashCap197819(pen.pen, Gdiplus::DashCapRound));
    }
    keep(flat::GdipDrawArc(graphics, pen.pen, real(a.x), real(a.y), real(a.w), real(a.h), real(a.startDeg),
                           real(a.sweepDeg)));
}

void Canvas::drawDialArc(double cx, double cy, double value, std::uint32_t rgb) {
    // An empty result from dialArc draws nothing and leaves the status alone.
    if (const auto a = dialArc(cx, cy, value)) arc(*a, rgb, dialArcPenWidth, true);
}

void Canvas::drawLockIcon(double x, double y, bool locked, std::uint32_t rgb) {
    // The shackle's pen keeps its plain caps; only lines and the dial arc are rounded.
    drawParts(*this, lockIconParts(x, y, locked), rgb,
              [&](const ArcSpec& a, double width) { arc(a, rgb, width, false); });
}

void Canvas::drawGlyph(int glyph, double x, double y, std::uint32_t rgb) {
    // The lambda draws the glyph's arcs with plain caps, in the colour that is also passed for the
    // other parts.
    drawParts(*this, glyphParts(glyph, x, y), rgb,
              [&](const ArcSpec& a, double width) { arc(a, rgb, width, false); });
}

}  // namespace morvwin
