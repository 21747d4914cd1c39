// Any UTF-16 text as the setup's whole command line: the argument is what is left after the
// program name (quotes toggling, ended by a unit of 32 or less outside quotes) and the units from
// 1 to 32 after it, and only the exact switches select the child modes.
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_text.h"
#include "setup/command_line.h"

namespace {

bool isBlank(wchar_t c) {
    return c >= 1 && c <= 32;
}

void checkReduction(const std::wstring& line) {
    const std::wstring_view argument = repair::commandArgument(line.c_str());
    const wchar_t* const start = line.c_str();
    const wchar_t* const rest = argument.data();
    // The argument is the remainder of the line, to its terminating zero.
    if (rest < start || rest + argument.size() != start + std::wcslen(start)) std::abort();
    if (!argument.empty() && isBlank(argument.front())) std::abort();
    // The program name: every unit of 32 or less in it is inside quotes; it ends at such a unit
    // outside quotes, after which only such units are skipped.
    bool quoted = false;
    const wchar_t* at = start;
    for (; at != rest && (quoted || !isBlank(*at)); ++at)
        if (*at == L'"') quoted = !quoted;
    for (; at != rest; ++at)
        if (quoted || !isBlank(*at)) std::abort();
    if (*rest != 0 && rest != start && !isBlank(rest[-1])) std::abort();
}

void checkMode(std::wstring_view argument) {
    const repair::SetupMode mode = repair::modeOf(argument);
    const repair::SetupMode expected = argument.empty()                  ? repair::SetupMode::Dialog
                                       : argument == L"--install-shared" ? repair::SetupMode::InstallShared
                                       : argument == L"--probe-shared"   ? repair::SetupMode::ProbeShared
                                                                         : repair::SetupMode::Unknown;
    if (mode != expected) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const std::wstring line = fuzz_text::wideUnits(data, size);
    checkReduction(line);
    checkMode(repair::commandArgument(line.c_str()));
    if (!repair::commandArgument(nullptr).empty()) std::abort();
    return 0;
}
