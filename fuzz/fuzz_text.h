// Fuzz inputs read as the texts the product receives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz_text {

// Pairs of bytes as little-endian UTF-16 units; an odd last byte is left out.
inline std::u16string utf16Units(const std::uint8_t* data, std::size_t size) {
    std::u16string units;
    for (std::size_t at = 0; at + 1 < size; at += 2)
        units.push_back(static_cast<char16_t>(data[at] | (data[at + 1] << 8)));
    return units;
}

// The same units as wide characters, which hold UTF-16 on Windows.
inline std::wstring wideUnits(const std::uint8_t* data, std::size_t size) {
    const std::u16string units = utf16Units(data, size);
    return std::wstring(units.begin(), units.end());
}

}  // namespace fuzz_text
