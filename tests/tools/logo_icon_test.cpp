/*
 * Checks the logo drawn at icon sizes and the icon file packed from those images. drawLogo fills
 * the pixels and mappingFor turns logo coordinates into pixel positions, so colours are probed at
 * points given in the logo's own units. encodeIcon then lays out a 6-byte header, a 16-byte entry
 * per image and the images themselves; the test walks the entries in order and keeps a running
 * offset to prove that nothing overlaps or is left over.
 */
#include "tools/logo-icon/logo_icon.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

constexpr std::uint32_t opaque(std::uint32_t rgb) {
    return 0xFF000000u | rgb;
}

std::uint32_t read32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    std::uint32_t value = 0;
    // Copied bytewise because the offset need not be a multiple of 4: the first entry's length
    // sits at 6 + 8 = 14.
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

std::uint16_t read16(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

TEST(LogoIcon, LinesInLimeOnTheDarkBackground) {
    for (int size : {16, 24, 32, 48, 256}) {
        SCOPED_TRACE(size);
        const logo::Image image = logo::drawLogo(size);
        ASSERT_EQ(image.pixels.size(), static_cast<std::size_t>(size * size));
        const logo::Mapping map = logo::mappingFor(size);
        EXPECT_EQ(image.at(0, 0), opaque(logo::background));
        EXPECT_EQ(image.at(size - 1, size - 1), opaque(logo::background));
        if (size >= 48) {
            // The middle of every line is fully covered; halfway between two lines is not touched.
            for (const logo::Line& line : logo::lines) {
                const double middle = (line.top + line.bottom) / 2;
                EXPECT_EQ(image.at(int(map.x(line.x)), int(map.y(middle))), opaque(logo::lime)) << line.x;
            }
            EXPECT_EQ(image.at(int(map.x(31.65)), int(map.y(34.0))), opaque(logo::background));
            // Above the tallest line's cap and below the shortest line's end: background.
            EXPECT_EQ(image.at(int(map.x(34.2)), int(map.y(15.0))), opaque(logo::background));
            EXPECT_EQ(image.at(int(map.x(24.0)), int(map.y(42.0))), opaque(logo::background));
        }
        // The logo sits in the middle: as much dark above its top as below its bottom.
        EXPECT_NEAR(map.y(17.5 - logo::lineWidth / 2) - 0.0, size - map.y(50.5 + logo::lineWidth / 2), 1e-9);
        EXPECT_NEAR(map.y(50.5 + logo::lineWidth / 2) - map.y(17.5 - logo::lineWidth / 2),
                    size * logo::heightShare, 1e-9);
    }
}

TEST(LogoIcon, SmallSizesStillShowLime) {
    const logo::Image image = logo::drawLogo(16);
    int lit = 0;
    // Adds 1 for each pixel whose lowest byte is more than 40 above the background's, so faint
    // edge pixels do not count. Of 256 pixels, 13 to 127 must pass.
    for (std::uint32_t pixel : image.pixels) lit += (pixel & 0xFF) > (logo::background & 0xFF) + 40;
    EXPECT_GT(lit, 12);
    EXPECT_LT(lit, 16 * 16 / 2);
}

TEST(LogoIcon, IconFileLayout) {
    const int sizes[] = {16, 24, 32, 48, 256};
    std::vector<logo::Image> images;
    for (int size : sizes) images.push_back(logo::drawLogo(size));
    const std::vector<std::uint8_t> file = logo::encodeIcon(images);
    ASSERT_GE(file.size(), 6u + 16u * 5);
    EXPECT_EQ(read16(file, 0), 0);
    EXPECT_EQ(read16(file, 2), 1);
    ASSERT_EQ(read16(file, 4), 5);
    std::size_t expectedOffset = 6 + 16 * 5;
    for (std::size_t i = 0; i < 5; ++i) {
        const int size = sizes[i];
        SCOPED_TRACE(size);
        const std::size_t entry = 6 + 16 * i;
        // A side has one byte, so 256 is stored as 0.
        EXPECT_EQ(file[entry], size == 256 ? 0 : size);
        EXPECT_EQ(file[entry + 1], size == 256 ? 0 : size);
        EXPECT_EQ(read16(file, entry + 4), 1);
        EXPECT_EQ(read16(file, entry + 6), 32);
        const std::uint32_t bytes = read32(file, entry + 8);
        const std::uint32_t offset = read32(file, entry + 12);
        ASSERT_EQ(offset, expectedOffset);
        // The mask has one bit a pixel, with rows padded to 4 bytes: size 48 gives (48 + 31) / 32
        // = 2 words, 8 bytes a row and 384 in all.
        const std::size_t mask = static_cast<std::size_t>((size + 31) / 32 * 4 * size);
        ASSERT_EQ(bytes, 40 + 4u * size * size + mask);
        // The bitmap header, then the rows bottom-up, then an all-clear mask.
        EXPECT_EQ(read32(file, offset), 40u);
        EXPECT_EQ(read32(file, offset + 4), std::uint32_t(size));
        // The header's height counts the colour rows and the mask rows together.
        EXPECT_EQ(read32(file, offset + 8), std::uint32_t(2 * size));
        EXPECT_EQ(read16(file, offset + 14), 32);
        const logo::Image& image = images[i];
        // Row y lies at size - 1 - y in the file: at size 16, pixel (0, 0) is found 40 + 4 × 240 =
        // 1000 bytes into the image.
        for (int y : {0, size / 2, size - 1})
            for (int x : {0, size / 3, size / 2})
                EXPECT_EQ(read32(file, offset + 40 + 4 * std::size_t((size - 1 - y) * size + x)),
                          image.at(x, y));
        for (std::size_t k = 0; k < mask; ++k) ASSERT_EQ(file[offset + bytes - mask + k], 0);
        expectedOffset += bytes;
    }
    EXPECT_EQ(expectedOffset, file.size());
}

}  // namespace
