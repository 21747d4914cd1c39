#include "standalone/message_boxes_win.h"

namespace {

constexpr wchar_t caption[] = L"MORV TESK 1.0";

}  // namespace

void showAudioUnavailable(HWND owner) {
    MessageBoxW(owner,
                L"Audio preview is unavailable. Choose an output device in Windows and reopen MORV TESK. "
                L"You can still load samples and save WAVs.",
                caption, MB_OK | MB_ICONINFORMATION);
}

void showEditorFailure() {
    // A quit message left in the queue would end the box's modal loop before anyone sees it.
    MSG pending;
    while (PeekMessageW(&pending, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    MessageBoxW(nullptr, L"Could not open the MORV TESK editor.", caption, MB_OK | MB_ICONERROR);
}
