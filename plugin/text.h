// Copying 8-bit texts into the fixed-width fields of the standard's structures.
#pragma once

#include <cstddef>
#include <cstring>

#include "plugin/mv/types.h"

namespace tlvst {

// Copies at most N - 1 characters and zero-fills the rest of the field.
template <std::size_t N>
void copyText(mv::char8 (&field)[N], const char* text) {
    std::memset(field, 0, N);
    for (std::size_t i = 0; i + 1 < N && text[i] != '\0'; ++i) field[i] = text[i];
}

// One character per UTF-16 unit, cut at `limit` characters and zero-terminated; the rest of the
// 128-unit field is zeroed.
inline void copyText(mv::String128 field, const char* text, std::size_t limit = 127) {
    std::memset(field, 0, sizeof(mv::String128));
    for (std::size_t i = 0; i < limit && i < 127 && text[i] != '\0'; ++i)
        field[i] = static_cast<mv::char16>(static_cast<unsigned char>(text[i]));
}

}  // namespace tlvst
