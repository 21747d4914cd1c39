#include "audiofile/export_name.h"

#include <cstdio>

#include "engine/number_text.h"

namespace tl {

std::string exportFileName(const Settings& loopSettings) {
    const bool knownStyle = loopSettings.style >= 0 && loopSettings.style < styleCount;
    const char* style = knownStyle ? styleNames[static_cast<std::size_t>(loopSettings.style)] : "";
    // The tempo goes in through the classic form, so that a decimal comma of the process's locale
    // never reaches the name.
    char name[256];
    std::snprintf(name, sizeof name, "MORV TESK 1.0-%s-%db-%sbpm-%06u", style, loopSettings.barCount,
                  fixedText(loopSettings.tempo, 2).c_str(), static_cast<unsigned>(loopSettings.seed));
    return name;
}

}  // namespace tl
