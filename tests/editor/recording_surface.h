// A drawing surface that keeps every primitive call, for checking what the painter drew.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "editor/primitive_shapes.h"
#include "editor/surface.h"

namespace morvwin::testing {

// Turns each drawing call into a record in one list, so a test can check what was drawn without a
// bitmap. Every override builds its record through at(), which fills the kind, the four position
// numbers and the colour, then adds the arguments special to that call and appends it. Fields a
// kind does not use keep their defaults, and the list keeps the order of drawing. The queries
// filter the list through where() and hand back pointers into it, so their results must be read
// before more is drawn or the list is cleared.
struct Call {
    enum class Kind { line, roundRect, text, polygon, dialArc, lockIcon, glyph, arc };
    Kind kind = Kind::line;
    double x = 0, y = 0, w = 0, h = 0;  // a line's ends as x, y, w, h; a dial arc, lock or glyph at x, y
    std::uint32_t rgb = 0;
    double opacity = 1, radius = 0, width = 0, size = 0, value = 0;  // width: also an outline's pen
    double startDeg = 0, sweepDeg = 0;                               // an arc's angles
    bool outline = false, bold = false, locked = false, roundCaps = false;
    Align align = Align::nearEdge;
    int glyph = 0;
    std::string text;
    std::vector<PointF> points;
};

class RecordingSurface final : public Surface {
  public:
    // Nothing in this class empties the list: records of successive drawings add up until the test
    // clears it.
    std::vector<Call> calls;

    void line(double x1, double y1, double x2, double y2, std::uint32_t rgb, double width,
              double opacity) override {
        Call call = at(Call::Kind::line, x1, y1, x2, y2, rgb);
        call.width = width;
        call.opacity = opacity;
        calls.push_back(std::move(call));
    }
    void roundRect(double x, double y, double w, double h, std::uint32_t rgb, double radius, double opacity,
                   bool outline) override {
        Call call = at(Call::Kind::roundRect, x, y, w, h, rgb);
        call.radius = radius;
        call.opacity = opacity;
        call.outline = outline;
        // A plain outline is recorded with a pen of 1 and a fill with 0, so any other pen width in
        // a record must have come through outlineRoundRect.
        call.width = outline ? 1 : 0;
        calls.push_back(std::move(call));
    }
    void outlineRoundRect(double x, double y, double w, double h, std::uint32_t rgb, double radius,
                          double opacity, double penWidth) override {
        // Recorded under the same kind as roundRect, so rects() finds outlines from either call.
        Call call = at(Call::Kind::roundRect, x, y, w, h, rgb);
        call.radius = radius;
        call.opacity = opacity;
        call.outline = true;
        call.width = penWidth;
        calls.push_back(std::move(call));
    }
    void arc(const ArcSpec& shape, std::uint32_t rgb, double width, bool roundCaps) override {
        Call call = at(Call::Kind::arc, shape.x, shape.y, shape.w, shape.h, rgb);
        call.startDeg = shape.startDeg;
        call.sweepDeg = shape.sweepDeg;
        call.width = width;
        call.roundCaps = roundCaps;
        calls.push_back(std::move(call));
    }
    void text(std::string_view utf8, double x, double y, double w, double h, double sizePx, std::uint32_t rgb,
              Align align, bool bold) override {
        Call call = at(Call::Kind::text, x, y, w, h, rgb);
        // Copied, because the view may point at characters that are gone by the time the test
        // reads the record.
        call.text = std::string(utf8);
        call.size = sizePx;
        call.align = align;
        call.bold = bold;
        calls.push_back(std::move(call));
    }
    void polygon(const std::vector<PointF>& points, std::uint32_t rgb, double opacity) override {
        Call call = at(Call::Kind::polygon, 0, 0, 0, 0, rgb);
        call.points = points;
        call.opacity = opacity;
        calls.push_back(std::move(call));
    }
    void drawDialArc(double cx, double cy, double value, std::uint32_t rgb) override {
        // Only the centre and the value are kept. A surface that draws the dial from an arc of its
        // own leaves an arc record instead, so the kind shows which way it was drawn.
        Call call = at(Call::Kind::dialArc, cx, cy, 0, 0, rgb);
        call.value = value;
        calls.push_back(std::move(call));
    }
    void drawLockIcon(double x, double y, bool locked, std::uint32_t rgb) override {
        Call call = at(Call::Kind::lockIcon, x, y, 0, 0, rgb);
        call.locked = locked;
        calls.push_back(std::move(call));
    }
    void drawGlyph(int glyph, double x, double y, std::uint32_t rgb) override {
        Call call = at(Call::Kind::glyph, x, y, 0, 0, rgb);
        call.glyph = glyph;
        calls.push_back(std::move(call));
    }

    // The pointers go stale as soon as the vector grows or is cleared; the matches come in drawing
    // order.
    std::vector<const Call*> where(const std::function<bool(const Call&)>& match) const {
        std::vector<const Call*> found;
        for (const Call& call : calls)
            if (match(call)) found.push_back(&call);
        return found;
    }
    std::vector<const Call*> texts(std::string_view text) const {
        return where([&](const Call& c) { return c.kind == Call::Kind::text && c.text == text; });
    }
    // The one text call with this text, or null when there is none or more than one.
    const Call* text(std::string_view text) const {
        const auto found = texts(text);
        return found.size() == 1 ? found.front() : nullptr;
    }
    // Finds fills and outlines alike, and may return several when a control has both on the same
    // rectangle.
    std::vector<const Call*> rects(double x, double y, double w, double h) const {
        return where([&](const Call& c) {
            return c.kind == Call::Kind::roundRect && near(c.x, x) && near(c.y, y) && near(c.w, w) &&
                   near(c.h, h);
        });
    }
    std::vector<const Call*> ofKind(Call::Kind kind) const {
        return where([&](const Call& c) { return c.kind == kind; });
    }

    // Absolute tolerance for coordinates that went through different roundings; a NaN is near
    // nothing, not even itself.
    static bool near(double a, double b) { return std::abs(a - b) < 1e-9; }

  private:
    static Call at(Call::Kind kind, double x, double y, double w, double h, std::uint32_t rgb) {
        Call call;
        call.kind = kind;
        call.x = x;
        call.y = y;
        call.w = w;
        call.h = h;
        call.rgb = rgb;
        return call;
    }
};

}  // namespace morvwin::testing
