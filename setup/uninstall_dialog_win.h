// The uninstall's flow inside the setup dialog.
#pragma once

#include <cstdint>

#include "setup/setup_dialog_win.h"

namespace repair {

// Turns dialog 200 into the uninstall: its caption, notice and one button.
void initialiseUninstall(SetupDialog& dialog);
void updateUninstallControls(SetupDialog& dialog);
// The uninstall button, with the elevation shield when the shared part needs it.
void showUninstallButton(SetupDialog& dialog, bool elevated);

// Starts the elevated part when there is a shared bundle, otherwise goes straight to the account's part.
void runUninstall(SetupDialog& dialog);

// After the elevated part ended with `sharedResult`: the account's part, the kept backups, the status.
void finishUninstall(SetupDialog& dialog, std::int32_t sharedResult);

}  // namespace repair
