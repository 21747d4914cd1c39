// Basic types and result codes of the VST 3 binary interface on Windows x64, under the
// standard's names.
#pragma once

#include <cstdint>

namespace mv {

using int8 = char;  // the standard's int8 is plain char
using uint8 = std::uint8_t;
using int16 = std::int16_t;
using uint16 = std::uint16_t;
using int32 = std::int32_t;
using uint32 = std::uint32_t;
using int64 = std::int64_t;
using uint64 = std::uint64_t;

using tresult = std::int32_t;
using TBool = std::uint8_t;  // travels as one byte: never declare it as int
using char8 = char;
using char16 = char16_t;
using TChar = char16;
using String128 = TChar[128];
using FIDString = const char8*;
using TUID = int8[16];

using ParamID = uint32;
using ParamValue = double;
using SampleRate = double;
using SpeakerArrangement = uint64;
using Speaker = uint64;
using TSamples = int64;
using TQuarterNotes = double;
using Sample32 = float;
using Sample64 = double;
using MediaType = int32;
using BusDirection = int32;
using BusType = int32;
using IoMode = int32;
using UnitID = int32;

// The COM HRESULT values the standard uses on Windows.
inline constexpr tresult kResultOk = 0;
inline constexpr tresult kResultTrue = 0;
inline constexpr tresult kResultFalse = 1;
inline constexpr tresult kInvalidArgument = static_cast<tresult>(0x80070057u);  // E_INVALIDARG
inline constexpr tresult kNotImplemented = static_cast<tresult>(0x80004001u);   // E_NOTIMPL
inline constexpr tresult kNoInterface = static_cast<tresult>(0x80004002u);      // E_NOINTERFACE
inline constexpr tresult kInternalError = static_cast<tresult>(0x80004005u);    // E_FAIL
inline constexpr tresult kNotInitialized = static_cast<tresult>(0x8000FFFFu);   // E_UNEXPECTED
inline constexpr tresult kOutOfMemory = static_cast<tresult>(0x8007000Eu);      // E_OUTOFMEMORY

static_assert(sizeof(int8) == 1 && sizeof(int16) == 2 && sizeof(int32) == 4 && sizeof(int64) == 8);
static_assert(sizeof(tresult) == 4 && sizeof(TBool) == 1 && sizeof(char16) == 2);
static_assert(sizeof(String128) == 256 && alignof(String128) == 2);
static_assert(sizeof(TUID) == 16 && alignof(TUID) == 1);
static_assert(sizeof(FIDString) == 8 && sizeof(void*) == 8, "64-bit targets only");
static_assert(sizeof(ParamValue) == 8 && sizeof(SpeakerArrangement) == 8 && sizeof(TSamples) == 8);
static_assert(kInvalidArgument == -2147024809 && kNotImplemented == -2147467263);
static_assert(kNoInterface == -2147467262 && kInternalError == -2147467259);
static_assert(kNotInitialized == -2147418113 && kOutOfMemory == -2147024882);

}  // namespace mv
