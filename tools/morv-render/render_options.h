// The command line of morv-render, parsed into the texture it asks for.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/settings.h"

namespace render {

struct RenderOptions {
    bool help = false;
    std::optional<std::filesystem::path> sample;  // none: the built-in "Glass garden"
    std::optional<int> style;
    std::optional<int> bars;
    std::optional<double> tempo;
    std::optional<std::uint32_t> seed;
    std::vector<std::uint32_t> seeds;  // --seeds: one texture per seed, in this order
    std::vector<std::pair<int, float>> dials;  // in the order given, applied after the style
    std::optional<double> mix;                 // none: the engine's (1, or the saved state's)
    std::optional<double> output;              // none: the engine's (0.78, or the saved state's)
    std::optional<std::filesystem::path> statePath;
    std::optional<std::filesystem::path> saveStatePath;
    std::optional<std::filesystem::path> outputPath;  // none: the export name in the current folder;
                                                      // with --seeds the folder (none: this one)
};

// True when any option describes the texture itself (everything a saved state replaces).
bool hasTextureOptions(const RenderOptions& options);

struct ParseResult {
    RenderOptions options;
    std::string error;  // one line naming the problem; empty when the command line is usable
};

// Arguments after the program name, as UTF-8. Accepts "--name value" and "--name=value".
ParseResult parseRenderOptions(const std::vector<std::string>& args);

// The index of a dial from its editor name, case-insensitive, with '-' or '_' for the blank.
std::optional<int> dialIndex(const std::string& name);

extern const char* const renderUsage;

}  // namespace render
