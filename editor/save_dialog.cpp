/*
 * Holds the replaceable pointer to the save dialog, initially the system's own.
 */
#include "editor/save_dialog.h"

namespace morvwin {

SaveDialog saveDialog = GetSaveFileNameW;

}  // namespace morvwin
