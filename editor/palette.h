// The editor's colours.
#pragma once

#include <array>
#include <cstdint>

namespace morvwin::colour {

// The colours are 0xRRGGBB with no alpha byte; opacity is passed separately to the drawing calls.
constexpr std::uint32_t background = 0x131518;
constexpr std::uint32_t lime = 0xD1F879;
constexpr std::uint32_t lavender = 0xC1B1FE;
constexpr std::uint32_t nearWhite = 0xF1F1EA;
constexpr std::uint32_t lightGrey = 0xADB1B4;
constexpr std::uint32_t midGrey = 0x8D949B;
constexpr std::uint32_t controlFill = 0x1D2024;
constexpr std::uint32_t outline = 0x303338;

// One colour per section; section 0 is "A".
constexpr std::array<std::uint32_t, 16> sections = {
    0xCBF979, 0x52DCEC, 0xB59BFF, 0xFF9A73, 0xFF82B2, 0x6AE6AC, 0xFFDC67, 0x749DFF,
    0xE3A6FA, 0xF88677, 0x75EBDB, 0xDEB06F, 0xA0B8E9, 0xED7EE8, 0x98D67C, 0xEFDCAA};

// The mask keeps the index between 0 and 15, so the lookup stays in bounds: 16 wraps to 0, and -1
// becomes a huge unsigned value whose low four bits select 15.
constexpr std::uint32_t section(int s) {
    return sections[static_cast<std::size_t>(s) & 15u];
}

}  // namespace morvwin::colour
