/*
 * Fills an OPENFILENAMEW, runs the modal system dialog and returns the chosen path, or an empty
 * string when GetOpenFileNameW reports no choice.
 */
#include "editor/file_dialog.h"

#include <commdlg.h>

#include <vector>

namespace morvwin {

std::wstring (*chooseSampleFile)(HWND owner) = askForSampleFile;

std::wstring askForSampleFile(HWND owner) {
    static constexpr wchar_t filters[] =
        L"Wave and AIFF audio\0*.wav;*.wave;*.aif;*.aiff;*.aifc\0All files\0*.*\0";
    // The zeros matter: a leading null tells the dialog that no file name is preselected.
    std::vector<wchar_t> path(32768, L'\0');
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filters;
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = path.data();
    dialog.nMaxFile = static_cast<DWORD>(path.size());
    dialog.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
    if (!GetOpenFileNameW(&dialog)) return {};
    return path.data();
}

}  // namespace morvwin
