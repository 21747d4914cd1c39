/*
 * Rasterises the logo into square images and packs such images into the bytes of an icon file.
 * drawLogo takes sample points in each pixel, maps them back to logo coordinates with mappingFor,
 * and mixes background and lime by the share that falls inside a line. encodeIcon writes a header,
 * one directory entry per image and then the bitmaps. The sizes and offsets in the entries come
 * from bitmapBytes, so it has to agree with what putBitmap writes.
 */
#include "tools/logo-icon/logo_icon.h"

#include <algorithm>
#include <cmath>

namespace logo {

namespace {

constexpr int samplesPerAxis = 4;

// The logo's extent with the caps.
constexpr double left = 24.0 - lineWidth / 2, right = 49.5 + lineWidth / 2;
constexpr double top = 17.5 - lineWidth / 2, bottom = 50.5 + lineWidth / 2;

// Clamping y gives the nearest point of the segment, so the distance test also yields the round
// caps. At x 24, y 28 is 1.5 above the first line's top and still inside the radius of 1.6.
bool insideLine(const Line& line, double x, double y) {
    const double nearestY = std::clamp(y, line.top, line.bottom);
    const double dx = x - line.x, dy = y - nearestY;
    return dx * dx + dy * dy <= (lineWidth / 2) * (lineWidth / 2);
}

bool insideLogo(double x, double y) {
    return std::any_of(std::begin(lines), std::end(lines),
                       [&](const Line& line) { return insideLine(line, x, y); });
}

// Coverage 0 gives the background and 1 gives lime. At 0.5 the blue channel goes from 24 and 121
// to 72.5, rounded to 73.
std::uint32_t blend(double coverage) {
    std::uint32_t out = 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        const double from = (background >> shift) & 0xFF, to = (lime >> shift) & 0xFF;
        out |= static_cast<std::uint32_t>(std::lround(from + (to - from) * coverage)) << shift;
    }
    return out;
}

// Low byte first, as the icon format requires.
void put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// One bit per pixel, with rows padded to four bytes: size 16 takes 4 bytes a row, size 48 takes 8.
std::uint32_t maskRowBytes(int size) {
    return static_cast<std::uint32_t>((size + 31) / 32 * 4);
}

// For size 16 this is 40 + 1024 + 64 = 1128 bytes.
std::uint32_t bitmapBytes(int size) {
    const auto side = static_cast<std::uint32_t>(size);
    return 40 + side * side * 4 + maskRowBytes(size) * side;
}

// BITMAPINFOHEADER with the doubled height of an icon image, bottom-up pixels, then the mask.
void putBitmap(std::vector<std::uint8_t>& out, const Image& image) {
    const auto side = static_cast<std::uint32_t>(image.size);
    put32(out, 40);
    put32(out, side);
    put32(out, 2 * side);
    put16(out, 1);
    put16(out, 32);
    put32(out, 0);
    put32(out, bitmapBytes(image.size) - 40);
    // These 16 bytes complete the 40-byte header.
    for (int i = 0; i < 4; ++i) put32(out, 0);
    for (int y = image.size - 1; y >= 0; --y)
        for (int x = 0; x < image.size; ++x) put32(out, image.at(x, y));
    out.insert(out.end(), maskRowBytes(image.size) * side, 0);
}

}  // namespace

// Scales the extent of 36.2 units to its share of the height and puts its centre at the image's
// centre.
Mapping mappingFor(int size) {
    const double scale = size * heightShare / (bottom - top);
    return {scale, size / 2.0 - (left + right) / 2 * scale, size / 2.0 - (top + bottom) / 2 * scale};
}

Image drawLogo(int size) {
    const Mapping map = mappingFor(size);
    Image image{size, std::vector<std::uint32_t>(static_cast<std::size_t>(size * size))};
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            int covered = 0;
            for (int sy = 0; sy < samplesPerAxis; ++sy) {
                for (int sx = 0; sx < samplesPerAxis; ++sx) {
                    // Samples sit at 0.125, 0.375, 0.625 and 0.875 of the pixel.
                    const double x = px + (sx + 0.5) / samplesPerAxis, y = py + (sy + 0.5) / samplesPerAxis;
                    if (insideLogo((x - map.offsetX) / map.scale, (y - map.offsetY) / map.scale)) ++covered;
                }
            }
            image.pixels[static_cast<std::size_t>(py * size + px)] =
                blend(covered / double(samplesPerAxis * samplesPerAxis));
        }
    }
    return image;
}

std::vector<std::uint8_t> encodeIcon(const std::vector<Image>& images) {
    std::vector<std::uint8_t> out;
    put16(out, 0);
    put16(out, 1);
    put16(out, static_cast<std::uint32_t>(images.size()));
    // The first bitmap follows the 6-byte header and the 16-byte entries, so five images start at
    // 86.
    auto offset = static_cast<std::uint32_t>(6 + 16 * images.size());
    for (const Image& image : images) {
        // The field is a single byte, and the format reads 0 as 256.
        const auto side = static_cast<std::uint8_t>(image.size == 256 ? 0 : image.size);
        out.push_back(side);
        out.push_back(side);
        out.push_back(0);
        out.push_back(0);
        put16(out, 1);
        put16(out, 32);
        put32(out, bitmapBytes(image.size));
        put32(out, offset);
        offset += bitmapBytes(image.size);
    }
    for (const Image& image : images) putBitmap(out, image);
    return out;
}

}  // namespace logo
