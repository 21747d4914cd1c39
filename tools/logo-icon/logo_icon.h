// The product logo, six lime lines on the dark background, drawn at icon sizes and packed into
// a Windows icon file.
#pragma once

#include <cstdint>
#include <vector>

namespace logo {

inline constexpr std::uint32_t background = 0x131518;
inline constexpr std::uint32_t lime = 0xD1F879;

// The logo's lines as the editor's header draws them, in window pixels: x, top, bottom, width 3.2
// with round caps.
struct Line {
    double x, top, bottom;
};
inline constexpr Line lines[6] = {{24.0, 29.5, 38.5}, {29.1, 23.5, 44.5}, {34.2, 17.5, 50.5},
                                  {39.3, 21.5, 46.5}, {44.4, 27.5, 40.5}, {49.5, 24.0, 44.0}};
inline constexpr double lineWidth = 3.2;

// The logo's extent, caps included, fills this share of the icon's height.
inline constexpr double heightShare = 0.75;

// Where a point of the logo lands in a square image of `size` pixels.
struct Mapping {
    double scale, offsetX, offsetY;
    double x(double logoX) const { return offsetX + logoX * scale; }
    double y(double logoY) const { return offsetY + logoY * scale; }
};
Mapping mappingFor(int size);

// A square image, rows top to bottom, each pixel 0xAARRGGBB.
struct Image {
    int size = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * size + x)]; }
};

// The logo at `size` pixels, opaque, anti-aliased by 4 x 4 supersampling.
Image drawLogo(int size);

// An icon file holding each image as a 32-bit bitmap with an empty mask, in the given order.
// Sizes from 1 to 256.
std::vector<std::uint8_t> encodeIcon(const std::vector<Image>& images);

}  // namespace logo
