#include "editor/save_dialog.h"

namespace morvwin {

BOOL(WINAPI* saveDialog)(OPENFILENAMEW* dialog) = GetSaveFileNameW;

}  // namespace morvwin
