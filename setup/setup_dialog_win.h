// The setup dialog: both plug-in copies, the two installs, and the children that do the work.
#pragma once

#include <windows.h>

#include <shellapi.h>

#include <cstdint>
#include <string>

#include "setup/seams_win.h"

namespace repair {

enum class ChildMode { Idle = 0, Installing = 1, Testing = 2, Uninstalling = 3 };

// Controls of dialog template 200.
enum DialogControl : int {
    mainButtonId = IDOK,
    closeButtonId = IDCANCEL,
    headerId = 400,
    sharedPathId = 402,
    noticeId = 403,
    statusId = 404,
    logId = 405,
    copyButtonId = 406,
    checkButtonId = 407,
    sharedBoxId = 410,
    standaloneBoxId = 411,
};
inline constexpr int dialogTemplateId = 200;
inline constexpr UINT_PTR pollTimerId = 1;
inline constexpr UINT pollPeriodMs = 120;

// One per dialog, owned by the entry and reached from the window's user-data slot.
struct SetupDialog {
    HWND window = nullptr;
    HANDLE child = nullptr;
    ChildMode mode = ChildMode::Idle;
    std::wstring log;
    bool installMode = false;
    ULONGLONG childStart = 0;
    bool uninstall = false;  // the dialog runs the uninstall instead of the install
};

INT_PTR CALLBACK dialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Runs dialog 200 modally without owner; false when the dialog could not be created.
bool runSetupDialog(SetupDialog& dialog);

void appendLog(SetupDialog& dialog, const std::wstring& line);
void setBusy(SetupDialog& dialog, bool busy);
void updateControls(SetupDialog& dialog);
void runTask(SetupDialog& dialog, bool install);
void startChild(SetupDialog& dialog, ChildMode mode);
// Keeps the started child's handle and polls it; failure 27 when the timer cannot be had.
void watchChild(SetupDialog& dialog, HANDLE process, ChildMode mode);
void pollChild(SetupDialog& dialog);
void showFailure(SetupDialog& dialog, std::int32_t kind);

// Paints control 400 into its item rectangle.
void paintHeader(const DRAWITEMSTRUCT& item);

}  // namespace repair
