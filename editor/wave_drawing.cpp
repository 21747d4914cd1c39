/*
 * Turns a stretch of stereo audio into filled outlines and paints them. buildWaveDrawing picks a
 * column count from the drawn width, scans the frames once for each column's peaks and RMS, and
 * shapes those into polygons around a centre line. A source gets one outline; a bar gets five,
 * some smoothed, which are laid over each other. drawWaveDrawing only replays the stored points,
 * so the costly scan is needed only when the audio, the box or the scale changes.
 */
#include "editor/wave_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace morvwin {

namespace {

// One entry per column. peak is the loudest sample of either channel and starts at 0.001, so that
// silence does not make outline divide by zero.
struct Columns {
    std::vector<double> upper, lower, rms;
    double peak = 0.001;
};

struct ColumnScan {
    float peakLeft = 0, peakRight = 0;
    double sumSquares = 0;
};

// Four lanes hold two frames (left, right, left, right); two sets of lanes keep four frames in
// flight. Each lane keeps its own maximum and sum, so no reordering of sums is needed.
using Lanes = float __attribute__((vector_size(16)));
// load copies 16 bytes as two frames, which holds only if a frame is two floats with no padding.
static_assert(sizeof(tl::StereoFrame) == 2 * sizeof(float));
using LaneBits = std::uint32_t __attribute__((vector_size(16)));

Lanes absolute(Lanes v) {
    LaneBits bits;
    std::memcpy(&bits, &v, sizeof bits);
    // Clears the sign bit of each float, which is its absolute value; memcpy moves the bits
    // without breaking the aliasing rules.
    bits &= 0x7FFFFFFFu;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// Two frames must be readable from the pointer; it needs no 16-byte alignment.
Lanes load(const tl::StereoFrame* pair) {
    Lanes v;
    std::memcpy(&v, pair, sizeof v);
    return v;
}

ColumnScan scanFrames(const tl::StereoFrame* first, std::int64_t count) {
    Lanes max0{}, max1{}, sum0{}, sum1{};
    std::int64_t i = 0;
    // Takes whole groups of four frames: with a count of 10 it handles 0..3 and 4..7, and the loop
    // further down handles 8 and 9.
    for (; i + 3 < count; i += 4) {
        const Lanes a = load(first + i), b = load(first + i + 2);
        const Lanes absA = absolute(a), absB = absolute(b);
        max0 = absA > max0 ? absA : max0;
        max1 = absB > max1 ? absB : max1;
        sum0 += a * a;
        sum1 += b * b;
    }
    ColumnScan scan;
    // Even lanes hold left samples and odd lanes right ones.
    scan.peakLeft = std::max({max0[0], max0[2], max1[0], max1[2]});
    scan.peakRight = std::max({max0[1], max0[3], max1[1], max1[3]});
    double sum = 0;
    for (int k = 0; k < 4; ++k) sum += static_cast<double>(sum0[k]) + static_cast<double>(sum1[k]);
    for (; i < count; ++i) {
        const float l = first[i].left, r = first[i].right;
        scan.peakLeft = std::max(scan.peakLeft, std::fabs(l));
        scan.peakRight = std::max(scan.peakRight, std::fabs(r));
        sum += static_cast<double>(l * l) + static_cast<double>(r * r);
    }
    scan.sumSquares = sum;
    return scan;
}

// Scans part s of m equal parts of the frames. Neighbouring parts share their boundary, so none
// overlap or leave a gap: 10 frames in 4 parts split at 0, 2, 5, 7 and 10. m and columns must be
// above zero.
Columns scanColumns(std::span<const tl::StereoFrame> frames, int s, int m, int columns) {
    const auto n = static_cast<std::int64_t>(frames.size());
    const std::int64_t start = n * s / m;
    const std::int64_t end = n * (s + 1) / m;
    const std::int64_t length = end - start;
    Columns result;
    result.upper.resize(static_cast<std::size_t>(columns));
    result.lower.resize(static_cast<std::size_t>(columns));
    result.rms.resize(static_cast<std::size_t>(columns));
    for (int i = 0; i < columns; ++i) {
        const std::int64_t from = start + length * i / columns;
        // With fewer frames than columns, each column still reads at least one frame, repeating
        // it: 3 frames over 10 columns give columns 0 to 3 frame 0. The limit at end keeps an
        // empty part at a count of 0.
        const std::int64_t to = std::min(end, std::max(from + 1, start + length * (i + 1) / columns));
        const std::int64_t count = std::max<std::int64_t>(0, to - from);
        const ColumnScan scan = count > 0 ? scanFrames(frames.data() + from, count) : ColumnScan{};
        const double pl = scan.peakLeft, pr = scan.peakRight;
        const auto k = static_cast<std::size_t>(i);
        // The upper edge leans to the left channel and the lower to the right: left 1 and right 0
        // give 0.79 above and 0.21 below. The weights add up to 1, so neither edge exceeds the
        // unmixed peak.
        result.upper[k] = 0.79 * pl + 0.21 * pr;
        result.lower[k] = 0.79 * pr + 0.21 * pl;
        // Each frame adds two squares, hence the 2; the minimum of 1 avoids 0 / 0 for an empty
        // column.
        result.rms[k] =
            std::sqrt(scan.sumSquares / (2.0 * static_cast<double>(std::max<std::int64_t>(count, 1))));
        result.peak = std::max({result.peak, pl, pr});
    }
    return result;
}

// A triangular smoothing of odd width 2r + 1 with its indices clamped to the ends.
std::vector<double> triangular(const std::vector<double>& v, int r) {
    const int c = static_cast<int>(v.size());
    std::vector<double> out(v.size());
    // The sum of the weights: for r = 2 they are 1, 2, 3, 2, 1, which makes 9. A constant input
    // therefore comes out unchanged.
    const double total = static_cast<double>((r + 1) * (r + 1));
    for (int i = 0; i < c; ++i) {
        double sum = 0;
        for (int d = -r; d <= r; ++d) {
            // Past an end the end value is counted again: at column 0 with r = 2 it carries 6 of
            // the 9 weight units.
            const int at = std::clamp(i + d, 0, c - 1);
            sum += (r + 1 - std::abs(d)) * v[static_cast<std::size_t>(at)];
        }
        out[static_cast<std::size_t>(i)] = sum / total;
    }
    return out;
}

// y is the centre line, h the distance from it that the peak reaches at a gain of 1, and cap the
// furthest any edge may go.
struct Band {
    double x, y, w, h, cap, peak;
};

// Writes one closed shape: the left end of the centre line, the top edge from left to right, then
// the bottom edge back, 2c + 1 points in all. top and bottom must be of equal length, with at
// least two columns because of the division by c - 1.
void outline(std::vector<PointF>& points, const Band& band, const std::vector<double>& top,
             const std::vector<double>& bottom, double g) {
    const int c = static_cast<int>(top.size());
    // The lower limit keeps silence visible as a thin strip. With h 40 and gain 1.09 the peak
    // would reach 43.6 and is cut to a bar's cap of 40. cap must not be below 0.35, as std::clamp
    // needs ordered limits.
    const auto extent = [&](double v) { return std::clamp(band.h * v * g / band.peak, 0.35, band.cap); };
    const auto columnX = [&](int i) { return static_cast<float>(band.x + i * band.w / (c - 1)); };
    points.clear();
    points.reserve(static_cast<std::size_t>(2 * c + 1));
    points.push_back({static_cast<float>(band.x), static_cast<float>(band.y)});
    for (int i = 0; i < c; ++i)
        points.push_back({columnX(i), static_cast<float>(band.y - extent(top[static_cast<std::size_t>(i)]))});
    for (int i = c - 1; i >= 0; --i)
        points.push_back(
            {columnX(i), static_cast<float>(band.y + extent(bottom[static_cast<std::size_t>(i)]))});
}

}  // namespace

// Width 200 gives a source 350 columns. A bar 30 wide would get 42 and is raised to 48. The
// minimums also satisfy outline's need for two columns.
int waveColumnCount(WaveKind kind, double width) {
    if (kind == WaveKind::bar) return std::max(48, static_cast<int>(1.43 * width));
    return std::max(10, static_cast<int>(1.75 * width));
}

void buildWaveDrawing(std::span<const tl::StereoFrame> frames, int s, int m, double x, double y, double w,
                      double h, WaveKind kind, WaveDrawing& drawing, double scale) {
    // scale affects only the number of columns; the stored points stay in the units of x, y, w and
    // h, so a larger display gets finer detail and not a larger shape.
    const int columns = waveColumnCount(kind, w * scale);
    const Columns scan = scanColumns(frames, s, m, columns);
    drawing.x = x;
    drawing.y = y;
    drawing.w = w;
    drawing.kind = kind;
    // Clears all outlines, since a drawing that last held a bar would otherwise keep four stale
    // ones when it becomes a source.
    for (auto& points : drawing.outlines) points.clear();
    if (kind == WaveKind::source) {
        outline(drawing.outlines[0], {x, y, w, h, h, scan.peak}, scan.upper, scan.lower, 1.0);
        return;
    }
    const Band band{x, y, w, h, 40.0, scan.peak};
    const std::vector<double> rmsSmooth = triangular(scan.rms, 2);
    outline(drawing.outlines[0], band, triangular(scan.upper, 4), triangular(scan.lower, 4), 1.09);
    outline(drawing.outlines[1], band, scan.upper, scan.lower, 1.0);
    outline(drawing.outlines[2], band, triangular(scan.upper, 2), triangular(scan.lower, 2), 0.83);
    // RMS has no left and right split, so this outline and the next are symmetric about the centre
    // line.
    outline(drawing.outlines[3], band, scan.rms, scan.rms, 1.24);
    outline(drawing.outlines[4], band, rmsSmooth, rmsSmooth, 0.68);
}

void drawWaveDrawing(Surface& surface, const WaveDrawing& drawing, std::uint32_t rgb) {
    if (drawing.kind == WaveKind::source) {
        surface.polygon(drawing.outlines[0], rgb, 0.98);
        return;
    }
    // Matched by index to the outlines in the order buildWaveDrawing fills them, which is also
    // back to front; a change there must be made here too.
    static constexpr std::array<double, 5> opacities = {0.105, 0.38, 0.42, 0.88, 0.86};
    for (std::size_t k = 0; k < drawing.outlines.size(); ++k)
        surface.polygon(drawing.outlines[k], rgb, opacities[k]);
    // Drawn last so that the white centre line lies on top of the fills.
    surface.line(drawing.x, drawing.y, drawing.x + drawing.w, drawing.y, 0xFFFFFF, 0.7, 0.48);
}

}  // namespace morvwin
