// The base name of an exported WAV, built from the settings the loop was rendered with.
#pragma once

#include <string>

#include "engine/settings.h"

namespace tl {

// "MORV TESK 1.0-<style>-<bars>b-<tempo with two decimals>bpm-<six-digit seed>", UTF-8.
std::string exportFileName(const Settings& loopSettings);

}  // namespace tl
