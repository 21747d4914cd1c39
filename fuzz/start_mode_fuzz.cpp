// Any UTF-16 text as the Standalone's command line: the arguments are what is left after the
// program name (quotes toggling, ended by a blank or control character outside quotes) and the
// blanks and control characters after it, and only the exact check switches select the checks.
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_text.h"
#include "standalone/start_mode.h"

namespace {

bool isBlankOrControl(wchar_t c) {
    return c <= L' ' || c == 0x7F;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const std::wstring line = fuzz_text::wideUnits(data, size);
    const std::wstring_view arguments = argumentsOf(line);
    // The arguments end the line.
    if (arguments.size() > line.size() || arguments.data() != line.data() + (line.size() - arguments.size()))
        std::abort();
    if (!arguments.empty() && isBlankOrControl(arguments.front())) std::abort();
    const std::size_t restAt = line.size() - arguments.size();
    bool quoted = false;
    std::size_t at = 0;
    for (; at < restAt && (quoted || !isBlankOrControl(line[at])); ++at)
        if (line[at] == L'"') quoted = !quoted;
    for (; at < restAt; ++at)
        if (!isBlankOrControl(line[at])) std::abort();
    if (!arguments.empty() && restAt > 0 && !isBlankOrControl(line[restAt - 1])) std::abort();
    const StartMode expected = arguments == L"--render-check"   ? StartMode::renderCheck
                               : arguments == L"--device-check" ? StartMode::deviceCheck
                                                                : StartMode::normal;
    if (startModeOf(line) != expected) std::abort();
    return 0;
}
