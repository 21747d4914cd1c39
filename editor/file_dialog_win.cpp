#include "editor/file_dialog_win.h"

#include <shlobj.h>

#include <vector>

namespace morvwin {

SampleFileChooser chooseSampleFile = askForSampleFile;
OpenDialog openDialog = GetOpenFileNameW;
std::wstring lastSampleFolder;

namespace {

// The user's Music folder, where samples usually are; empty when the shell has none.
std::wstring musicFolder() {
    PWSTR music = nullptr;
    std::wstring folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Music, 0, nullptr, &music)) && music) folder = music;
    CoTaskMemFree(music);
    return folder;
}

std::wstring folderOf(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring{} : path.substr(0, slash);
}

}  // namespace

std::wstring askForSampleFile(HWND owner) {
    static constexpr wchar_t filters[] =
        L"Wave and AIFF audio\0*.wav;*.wave;*.aif;*.aiff;*.aifc\0All files\0*.*\0";
    std::vector<wchar_t> path(32768, L'\0');
    const std::wstring start = lastSampleFolder.empty() ? musicFolder() : lastSampleFolder;
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filters;
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = path.data();
    dialog.nMaxFile = static_cast<DWORD>(path.size());
    dialog.lpstrInitialDir = start.empty() ? nullptr : start.c_str();
    // A sample is only ever read, so the read-only box would offer a choice that changes nothing.
    dialog.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
    if (!openDialog(&dialog)) return {};
    const std::wstring chosen = path.data();
    if (const std::wstring folder = folderOf(chosen); !folder.empty()) lastSampleFolder = folder;
    return chosen;
}

}  // namespace morvwin
