#include "audiofile/export_name.h"

#include <cstdio>

namespace tl {

std::string exportFileName(const Settings& loopSettings) {
    const bool knownStyle = loopSettings.style >= 0 && loopSettings.style < styleCount;
    const char* style = knownStyle ? styleNames[static_cast<std::size_t>(loopSettings.style)] : "";
    char name[256];
    std::snprintf(name, sizeof name, "MORV TESK 1.0-%s-%db-%.2fbpm-%06u", style, loopSettings.barCount,
                  loopSettings.tempo, static_cast<unsigned>(loopSettings.seed));
    return name;
}

}  // namespace tl
