/*
 * Converts parameter values between the normalised 0..1 scale, the plain scale and display text,
 * and finds the engine atomic behind an id. Dry/Wet scales linearly to percent, Output follows a
 * 40·log10 curve and its inverse, and the two switches snap at one half. Nothing here writes a
 * parameter: callers convert a value first, then store it through the pointer they were given.
 */
#include "plugin/parameters.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/engine.h"
#include "engine/number_text.h"

namespace tlvst {

double clampUnit(double value) {
    // The finite test comes first, so positive infinity gives 0, not 1. NaN has to be caught here
    // because std::min would let it through.
    if (!std::isfinite(value) || value < 0.0) return 0.0;
    return std::min(value, 1.0);
}

double toggleValue(double value) {
    return value >= 0.5 ? 1.0 : 0.0;
}

double storedValue(mv::ParamID id, double value) {
    return id == mixParameter || id == outputParameter ? clampUnit(value) : toggleValue(value);
}

double outputDecibels(double normalized) {
    const double amplitude = clampUnit(normalized);
    // log10 of zero is minus infinity, so silence is answered directly. Otherwise 0.5 gives 40 ·
    // -0.301 = -12.04 dB, and 0.001 just reaches the floor.
    if (amplitude == 0.0) return -120.0;
    return std::max(40.0 * std::log10(amplitude), -120.0);
}

// 10^(dB/40), with anything at or below -120 dB silent and positive decibels at full level.
static double outputFromDecibels(double decibels) {
    if (decibels <= -120.0) return 0.0;
    // Capping at 0 dB before the power matters: a huge input would overflow to infinity, which
    // clampUnit turns into silence. -12.04 dB gives 10^-0.301, about 0.5.
    return clampUnit(std::pow(10.0, std::min(decibels, 0.0) / 40.0));
}

double normalizedToPlain(mv::ParamID id, double normalized) {
    const double value = clampUnit(normalized);
    if (id == mixParameter) return value * 100.0;
    if (id == outputParameter) return outputDecibels(value);
    return toggleValue(value);
}

double plainToNormalized(mv::ParamID id, double plain) {
    if (id == mixParameter) return clampUnit(plain * 0.01);
    if (id == outputParameter) return outputFromDecibels(plain);
    return toggleValue(plain);
}

bool formatParameter(mv::ParamID id, double normalized, char (&text)[64]) {
    if (!isParameter(id)) return false;
    std::memset(text, 0, sizeof(text));
    if (id == hostPlayParameter || id == bypassParameter) {
        std::strcpy(text, normalized >= 0.5 ? "On" : "Off");
        return true;
    }
    const double shown = id == mixParameter ? clampUnit(normalized) * 100.0 : outputDecibels(normalized);
    tl::writeFixed(text, sizeof(text), shown, id == mixParameter ? 1 : 2);
    return true;
}

std::optional<double> parseParameter(mv::ParamID id, const char* text) {
    // The two words are matched exactly and before any number, whichever parameter is asked.
    if (std::strcmp(text, "On") == 0) return 1.0;
    if (std::strcmp(text, "Off") == 0) return 0.0;
    const tl::LeadingNumber leading = tl::readLeadingNumber(text);
    const double number = leading.value;
    if (leading.length == 0 || !std::isfinite(number)) return std::nullopt;
    if (id == mixParameter) return clampUnit(number * 0.01);
    if (id == outputParameter) return outputFromDecibels(number);
    return toggleValue(number);
}

std::atomic<double>* parameterValue(tl::Engine& engine, mv::ParamID id) {
    switch (id) {
        case mixParameter:
            return &engine.mix;
        case outputParameter:
            return &engine.output;
        case hostPlayParameter:
            return &engine.hostPlay;
        case bypassParameter:
            return &engine.bypass;
        default:
            return nullptr;
    }
}

}  // namespace tlvst
