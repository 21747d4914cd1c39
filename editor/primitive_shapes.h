// The geometry of the composite primitives: rounded-rectangle paths, dial arcs, padlocks and
// glyphs, as plain records that a surface turns into its own drawing calls.
#pragma once

#include <array>
#include <optional>

#include "editor/surface.h"

namespace morvwin {

// An arc of the ellipse in the box (x, y, w, h); angles in degrees, clockwise from +x.
struct ArcSpec {
    double x = 0, y = 0, w = 0, h = 0;
    double startDeg = 0, sweepDeg = 0;
};

struct RoundRectPath {
    enum class Kind { rectangle, ellipse, arcs };
    Kind kind = Kind::rectangle;
    double x = 0, y = 0, w = 0, h = 0;
    std::array<ArcSpec, 4> arcs{};  // Kind::arcs: the four corners in path order, then closed
};

RoundRectPath roundRectPath(double x, double y, double w, double h, double radius);

constexpr double dialArcPenWidth = 2.9;
constexpr double dialArcStartDeg = 131.0;
constexpr double dialArcRangeDeg = 278.0;

// The arc drawn for a dial value; none for values of 0 or less.
std::optional<ArcSpec> dialArc(double cx, double cy, double value);

// One piece of a padlock or glyph, all drawn at opacity 1 in the item's colour.
struct ShapePart {
    enum class Kind { line, box, triangle, arc };
    Kind kind = Kind::line;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // line ends; box as x, y, w, h
    double width = 0;                       // line and arc pens
    double radius = 0;                      // box corners
    bool outline = false;                   // box drawn with the pen instead of filled
    ArcSpec arc{};
    std::array<PointF, 3> points{};
};

struct ShapeParts {
    std::array<ShapePart, 8> parts{};
    int count = 0;
    void add(const ShapePart& part) { parts[static_cast<std::size_t>(count++)] = part; }
    const ShapePart* begin() const { return parts.data(); }
    const ShapePart* end() const { return parts.data() + count; }
};

ShapeParts lockIconParts(double x, double y, bool locked);
// Glyphs 1, 5, 6, 8, 9, 13, 14, 15 and -1; any other number has no parts.
ShapeParts glyphParts(int glyph, double x, double y);

// Draws the parts through the surface's line, roundRect and polygon; arcs go to `arc`.
template <typename ArcFn>
void drawParts(Surface& surface, const ShapeParts& parts, std::uint32_t rgb, ArcFn&& arc) {
    for (const ShapePart& part : parts) {
        switch (part.kind) {
            case ShapePart::Kind::line:
                surface.line(part.x1, part.y1, part.x2, part.y2, rgb, part.width, 1.0);
                break;
            case ShapePart::Kind::box:
                surface.roundRect(part.x1, part.y1, part.x2, part.y2, rgb, part.radius, 1.0, part.outline);
                break;
            case ShapePart::Kind::triangle:
                surface.polygon({part.points.begin(), part.points.end()}, rgb, 1.0);
                break;
            case ShapePart::Kind::arc:
                arc(part.arc, part.width);
                break;
        }
    }
}

}  // namespace morvwin
