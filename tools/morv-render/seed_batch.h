// morv-render --seeds: one texture per seed, rendered at once on the shared helpers, each written
// whole under its export name, with an index of what was written.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <span>
#include <vector>

#include "engine/settings.h"
#include "engine/source.h"

namespace render {

struct SeedBatch {
    tl::Settings texture;  // every option applied; the seed is replaced per file
    tl::SourceRef source;
    double mix = 1.0;
    double output = 0.78;
    std::vector<std::uint32_t> seeds;
    std::filesystem::path folder;
};

// What the program's entry hands to the tool besides the arguments.
struct ToolConsole {
    const std::atomic<bool>* interrupted = nullptr;  // set by Ctrl+C: no file is started afterwards
    bool progressLine = false;  // a terminal: one progress line on `err`, otherwise a line per file on `out`
    // Called with the exit code once every file is durable and renamed and the report is written,
    // before the engine and the helpers are taken down; the program ends there.
    void (*finished)(int exitCode) = nullptr;
};

// Answers the exit code; on failure one line on `err` names the problem and the files written.
int runSeedBatch(const SeedBatch& batch, const ToolConsole& console, std::ostream& out, std::ostream& err);

}  // namespace render
