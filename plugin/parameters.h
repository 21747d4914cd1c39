// The four host parameters: their table, texts and conversions between normalised, plain and
// stored values.
#pragma once

#include <atomic>
#include <optional>

#include "plugin/mv/controller.h"

namespace tl {
class Engine;
}

namespace tlvst {

inline constexpr mv::ParamID mixParameter = 100;
inline constexpr mv::ParamID outputParameter = 101;
inline constexpr mv::ParamID hostPlayParameter = 102;
inline constexpr mv::ParamID bypassParameter = 103;
inline constexpr mv::int32 parameterCount = 4;

struct ParameterRow {
    mv::ParamID id;
    const char* title;
    const char* units;
    mv::int32 stepCount;
    double defaultValue;
    mv::int32 flags;
};

inline constexpr ParameterRow parameterTable[parameterCount] = {
    {mixParameter, "Dry/Wet", "%", 0, 1.0, mv::ParameterInfo::kCanAutomate},
    {outputParameter, "Output", "dB", 0, 0.78, mv::ParameterInfo::kCanAutomate},
    {hostPlayParameter, "Host Play", "", 1, 0.0, mv::ParameterInfo::kCanAutomate},
    {bypassParameter, "Bypass", "", 1, 0.0, mv::ParameterInfo::kCanAutomate | mv::ParameterInfo::kIsBypass},
};

inline bool isParameter(mv::ParamID id) {
    return id >= mixParameter && id <= bypassParameter;
}

// Not finite or negative gives 0, above 1 gives 1.
double clampUnit(double value);

// 1 at or above one half, else 0.
double toggleValue(double value);

// The value a parameter holds after being set to a finite `value`: Dry/Wet and Output clamped to
// 0..1, the two switches 0 or 1.
double storedValue(mv::ParamID id, double value);

// The Output level in decibels: 40·log10 of the amplitude, never below -120.
double outputDecibels(double normalized);

double normalizedToPlain(mv::ParamID id, double normalized);
double plainToNormalized(mv::ParamID id, double plain);

// The display text of a known parameter ("50.0", "-4.32", "On"); false for an unknown id.
bool formatParameter(mv::ParamID id, double normalized, char (&text)[64]);

// The normalised value a typed text stands for, or nothing when it holds no finite number; the
// number is read in the classic form whatever the locale.
std::optional<double> parseParameter(mv::ParamID id, const char* text);

// The engine value behind a known parameter; null for any other id.
std::atomic<double>* parameterValue(tl::Engine& engine, mv::ParamID id);

}  // namespace tlvst
