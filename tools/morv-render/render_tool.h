// morv-render: renders one texture to a WAV file, as the editor's export would write it.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "tools/morv-render/seed_batch.h"

namespace render {

inline constexpr int exitOk = 0;
inline constexpr int exitFailed = 1;    // the render or the write failed
inline constexpr int exitBadInput = 2;  // bad options, out-of-range values, unusable samples

// Arguments after the program name, as UTF-8. Reports on `out`, and one line on `err` for a
// failure; no output file exists unless the call succeeds.
int runRender(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
              const ToolConsole& console = {});

}  // namespace render
