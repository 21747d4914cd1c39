#include "setup/command_line.h"

namespace repair {

std::wstring_view commandArgument(const wchar_t* commandLine) {
    if (commandLine == nullptr) return {};
    const wchar_t* at = commandLine;
    bool quoted = false;
    // The program name ends at a control character or blank outside quotes, or at the end.
    while (*at != L'\0' && (quoted || static_cast<unsigned>(*at) > 32u)) {
        if (*at == L'"') quoted = !quoted;
        ++at;
    }
    while (*at != L'\0' && static_cast<unsigned>(*at) <= 32u) ++at;
    return std::wstring_view(at);
}

SetupMode modeOf(std::wstring_view argument) {
    if (argument.empty()) return SetupMode::Dialog;
    if (argument == L"--install-shared") return SetupMode::InstallShared;
    if (argument == L"--probe-shared") return SetupMode::ProbeShared;
    if (argument == L"--uninstall") return SetupMode::Uninstall;
    if (argument == L"--uninstall --quiet") return SetupMode::QuietUninstall;
    if (argument == L"--uninstall-shared") return SetupMode::UninstallShared;
    return SetupMode::Unknown;
}

}  // namespace repair
