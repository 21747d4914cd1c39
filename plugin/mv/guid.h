// Interface and class identifiers in the platform's COM layout.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "plugin/mv/types.h"

namespace mv {

// Data1 to Data3 are stored little-endian, Data4 as written; the 16 bytes are compared raw.
struct Guid {
    uint32 data1;
    uint16 data2;
    uint16 data3;
    uint8 data4[8];
};

static_assert(sizeof(Guid) == 16 && alignof(Guid) == 4);
static_assert(std::endian::native == std::endian::little, "COM identifiers assume a little-endian target");

// Builds an identifier from the four 32-bit words the standard writes it as.
constexpr Guid makeGuid(uint32 w1, uint32 w2, uint32 w3, uint32 w4) {
    return Guid{w1,
                static_cast<uint16>(w2 >> 16),
                static_cast<uint16>(w2 & 0xFFFFu),
                {static_cast<uint8>(w3 >> 24), static_cast<uint8>(w3 >> 16), static_cast<uint8>(w3 >> 8),
                 static_cast<uint8>(w3), static_cast<uint8>(w4 >> 24), static_cast<uint8>(w4 >> 16),
                 static_cast<uint8>(w4 >> 8), static_cast<uint8>(w4)}};
}

// The identifier as a TUID argument.
inline const int8* tuid(const Guid& guid) {
    return reinterpret_cast<const int8*>(&guid);
}

// True when the 16 bytes at `bytes` are `guid`; false for a null pointer.
inline bool sameGuid(const void* bytes, const Guid& guid) {
    return bytes != nullptr && std::memcmp(bytes, &guid, sizeof(Guid)) == 0;
}

// The 32 upper-case hexadecimal digits of the text form: Data1, Data2, Data3, then Data4.
struct GuidText {
    char digits[33];
};

constexpr GuidText guidText(const Guid& guid) {
    constexpr char hex[] = "0123456789ABCDEF";
    GuidText text{};
    int at = 0;
    auto put = [&](std::uint64_t value, int digits) {
        for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
            text.digits[at++] = hex[(value >> shift) & 0xF];
    };
    put(guid.data1, 8);
    put(guid.data2, 4);
    put(guid.data3, 4);
    for (uint8 byte : guid.data4) put(byte, 2);
    text.digits[at] = '\0';
    return text;
}

}  // namespace mv
