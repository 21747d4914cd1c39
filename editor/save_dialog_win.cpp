/*
 * Gives the saveDialog pointer its starting value, the system's common dialog.
 */
#include "editor/save_dialog_win.h"

namespace morvwin {

SaveDialog saveDialog = GetSaveFileNameW;

}  // namespace morvwin
