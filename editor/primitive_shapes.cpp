/*
 * Computes the geometry of rounded rectangles, dial arcs, padlocks and glyphs without drawing
 * anything. Padlocks and glyphs are built as short lists of lines, boxes, triangles and arcs
 * placed relative to a given point, which drawParts later sends to a surface in list order. The
 * functions share no state, so the same input gives the same shapes.
 */
#include "editor/primitive_shapes.h"

#include <algorithm>

namespace morvwin {

namespace {

constexpr double glyphPen = 1.5;
constexpr double shacklePen = 1.25;

ShapePart lineOf(double x1, double y1, double x2, double y2, double width = glyphPen) {
    ShapePart part;
    part.x1 = x1;
    part.y1 = y1;
    part.x2 = x2;
    part.y2 = y2;
    part.width = width;
    return part;
}

// Reuses the line record: x2 and y2 hold the width and height here, not an end point.
ShapePart boxOf(double x, double y, double w, double h, double radius, bool outline) {
    ShapePart part = lineOf(x, y, w, h, 0);
    part.kind = ShapePart::Kind::box;
    part.radius = radius;
    part.outline = outline;
    return part;
}

// The pairs are offsets from (x, y), so a glyph moves as a whole with its anchor.
void addLines(ShapeParts& parts, double x, double y, std::initializer_list<std::array<double, 4>> lines) {
    for (const auto& l : lines) parts.add(lineOf(x + l[0], y + l[1], x + l[2], y + l[3]));
}

}  // namespace

RoundRectPath roundRectPath(double x, double y, double w, double h, double radius) {
    RoundRectPath path;
    path.x = x;
    path.y = y;
    path.w = w;
    path.h = h;
    // The corner diameter is limited to the shorter side. A 100 by 20 box with radius 16 gets d =
    // 20 and becomes a pill of arcs, a 10 by 10 box with radius 5 becomes an ellipse, and radius 0
    // gives a plain rectangle. The exact comparisons below work because min returns one of its
    // arguments unchanged.
    const double d = std::min({w, h, 2.0 * radius});
    if (d <= 0) {
        path.kind = RoundRectPath::Kind::rectangle;
    } else if (d == w && d == h) {
        path.kind = RoundRectPath::Kind::ellipse;
    } else {
        path.kind = RoundRectPath::Kind::arcs;
        // Clockwise from the top left, each arc starting where the previous edge ends, so joining
        // them in order yields the straight sides.
        path.arcs = {{{x, y, d, d, 180, 90},
                      {x + w - d, y, d, d, 270, 90},
                      {x + w - d, y + h - d, d, d, 0, 90},
                      {x, y + h - d, d, d, 90, 90}}};
    }
    return path;
}

std::optional<ArcSpec> dialArc(double cx, double cy, double value) {
    // Written as a negation so that NaN also yields no arc.
    if (!(value > 0)) return std::nullopt;
    // The circle has radius 23. A value of 0.5 sweeps 139 degrees from 131 and ends at 270,
    // straight up; 1 ends at 409, which is 49 degrees. Values above 1 are not limited here.
    return ArcSpec{cx - 23, cy - 23, 46, 46, dialArcStartDeg, value * dialArcRangeDeg};
}

ShapeParts lockIconParts(double x, double y, bool locked) {
    ShapeParts parts;
    // The body is filled when locked and outlined when open.
    parts.add(boxOf(x - 4, y - 1, 8, 6, 1.2, !locked));
    // The shackle is 5.2 wide, so starting at x - 2.6 centres it on the body. When open it moves
    // to the right and keeps only its left leg.
    const double s = locked ? x - 2.6 : x + 1.5;
    ShapePart shackle;
    shackle.kind = ShapePart::Kind::arc;
    shackle.arc = {s, y - 5.8, 5.2, 5.4, 180, 180};
    shackle.width = shacklePen;
    parts.add(shackle);
    parts.add(lineOf(s, y - 3.2, s, y - 1, shacklePen));
    if (locked) parts.add(lineOf(x + 2.6, y - 3.2, x + 2.6, y - 1, shacklePen));
    return parts;
}

// ShapeParts holds eight parts and add() does not check the count. The largest glyphs here use
// six, so a new one must stay within eight.
ShapeParts glyphParts(int glyph, double x, double y) {
    ShapeParts parts;
    switch (glyph) {
        case 1:  // a folder
            parts.add(boxOf(x - 8, y - 4, 16, 10, 1.5, true));
            addLines(parts, x, y, {{-8, -4, -8, -6}, {-8, -6, -3, -6}, {-3, -6, 0, -4}});
            break;
        case 5:  // a keyboard
            parts.add(boxOf(x - 7, y - 5, 14, 10, 1, true));
            addLines(parts, x, y, {{-4, -4, -4, 1}, {-1, -4, -1, 1}, {2, -4, 2, 1}, {5, -4, 5, 1}});
            break;
        case 6: {  // a play triangle
            ShapePart triangle;
            triangle.kind = ShapePart::Kind::triangle;
            triangle.points = {{{static_cast<float>(x - 5), static_cast<float>(y - 7)},
                                {static_cast<float>(x + 7), static_cast<float>(y)},
                                {static_cast<float>(x - 5), static_cast<float>(y + 7)}}};
            parts.add(triangle);
            break;
        }
        case 8:  // a return arrow
            addLines(parts, x, y,
                     {{-6, -1, 4, -1}, {-6, -1, -2, -5}, {-6, -1, -2, 3}, {4, -1, 6, 2}, {6, 2, 5, 5}});
            break;
        case 9:  // crossed arrows
            addLines(
                parts, x, y,
                {{-6, -4, 5, 4}, {-6, 4, 5, -4}, {5, 4, 2, 4}, {5, 4, 5, 1}, {5, -4, 5, -1}, {5, -4, 2, -4}});
            break;
        case 13:  // an arrow up out of a tray
            parts.add(boxOf(x - 6, y - 1, 12, 7, 1, true));
            addLines(parts, x, y, {{0, 2, 0, -7}, {-3, -4, 0, -7}, {3, -4, 0, -7}});
            break;
        case 14:  // a grip of six dots
            for (const double dy : {-5.0, 0.0, 5.0})
                for (const double dx : {-3.0, 3.0})
                    parts.add(boxOf(x + dx - 1.2, y + dy - 1.2, 2.4, 2.4, 1.2, false));
            break;
        case 15:  // a spark with a small plus
            addLines(parts, x, y,
                     {{-6, 0, 6, 0},
                      {0, -6, 0, 6},
                      {-3, -3, 3, 3},
                      {-3, 3, 3, -3},
                      {5, -6, 8, -6},
                      {6, -8, 6, -4}});
            break;
        case -1:  // a stop square
            parts.add(boxOf(x - 5, y - 5, 10, 10, 1, false));
            break;
        default:
            break;
    }
    return parts;
}

}  // namespace morvwin
