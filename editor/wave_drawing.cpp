#include "editor/wave_drawing.h"

#include <algorithm>
#include <cmath>

namespace morvwin {

namespace {

struct Columns {
    std::vector<double> upper, lower, rms;
    double peak = 0.001;
};

struct ColumnScan {
    float peakLeft = 0, peakRight = 0;
    double sumSquares = 0;
};

// Two frames per step in independent lanes, so the compiler can keep four values in flight.
ColumnScan scanFrames(const tl::StereoFrame* first, std::int64_t count) {
    float maxL0 = 0, maxR0 = 0, maxL1 = 0, maxR1 = 0;
    float sumL0 = 0, sumR0 = 0, sumL1 = 0, sumR1 = 0;
    std::int64_t i = 0;
    for (; i + 1 < count; i += 2) {
        const float l0 = first[i].left, r0 = first[i].right;
        const float l1 = first[i + 1].left, r1 = first[i + 1].right;
        maxL0 = std::max(maxL0, std::fabs(l0));
        maxR0 = std::max(maxR0, std::fabs(r0));
        maxL1 = std::max(maxL1, std::fabs(l1));
        maxR1 = std::max(maxR1, std::fabs(r1));
        sumL0 += l0 * l0;
        sumR0 += r0 * r0;
        sumL1 += l1 * l1;
        sumR1 += r1 * r1;
    }
    if (i < count) {
        const float l0 = first[i].left, r0 = first[i].right;
        maxL0 = std::max(maxL0, std::fabs(l0));
        maxR0 = std::max(maxR0, std::fabs(r0));
        sumL0 += l0 * l0;
        sumR0 += r0 * r0;
    }
    ColumnScan scan;
    scan.peakLeft = std::max(maxL0, maxL1);
    scan.peakRight = std::max(maxR0, maxR1);
    scan.sumSquares = (static_cast<double>(sumL0) + sumL1) + (static_cast<double>(sumR0) + sumR1);
    return scan;
}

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
        const std::int64_t to = std::min(end, std::max(from + 1, start + length * (i + 1) / columns));
        const std::int64_t count = std::max<std::int64_t>(0, to - from);
        const ColumnScan scan = count > 0 ? scanFrames(frames.data() + from, count) : ColumnScan{};
        const double pl = scan.peakLeft, pr = scan.peakRight;
        const auto k = static_cast<std::size_t>(i);
        result.upper[k] = 0.79 * pl + 0.21 * pr;
        result.lower[k] = 0.79 * pr + 0.21 * pl;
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
    const double total = static_cast<double>((r + 1) * (r + 1));
    for (int i = 0; i < c; ++i) {
        double sum = 0;
        for (int d = -r; d <= r; ++d) {
            const int at = std::clamp(i + d, 0, c - 1);
            sum += (r + 1 - std::abs(d)) * v[static_cast<std::size_t>(at)];
        }
        out[static_cast<std::size_t>(i)] = sum / total;
    }
    return out;
}

struct Band {
    double x, y, w, h, cap, peak;
};

void outline(std::vector<PointF>& points, const Band& band, const std::vector<double>& top,
             const std::vector<double>& bottom, double g) {
    const int c = static_cast<int>(top.size());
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

int waveColumnCount(WaveKind kind, double width) {
    if (kind == WaveKind::bar) return std::max(48, static_cast<int>(1.43 * width));
    return std::max(10, static_cast<int>(1.75 * width));
}

void buildWaveDrawing(std::span<const tl::StereoFrame> frames, int s, int m, double x, double y, double w,
                      double h, WaveKind kind, WaveDrawing& drawing) {
    const int columns = waveColumnCount(kind, w);
    const Columns scan = scanColumns(frames, s, m, columns);
    drawing.x = x;
    drawing.y = y;
    drawing.w = w;
    drawing.kind = kind;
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
    outline(drawing.outlines[3], band, scan.rms, scan.rms, 1.24);
    outline(drawing.outlines[4], band, rmsSmooth, rmsSmooth, 0.68);
}

void drawWaveDrawing(Surface& surface, const WaveDrawing& drawing, std::uint32_t rgb) {
    if (drawing.kind == WaveKind::source) {
        surface.polygon(drawing.outlines[0], rgb, 0.98);
        return;
    }
    static constexpr std::array<double, 5> opacities = {0.105, 0.38, 0.42, 0.88, 0.86};
    for (std::size_t k = 0; k < drawing.outlines.size(); ++k)
        surface.polygon(drawing.outlines[k], rgb, opacities[k]);
    surface.line(drawing.x, drawing.y, drawing.x + drawing.w, drawing.y, 0xFFFFFF, 0.7, 0.48);
}

}  // namespace morvwin
