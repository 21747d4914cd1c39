// The font family of every editor text: "Segoe UI", or the system's generic sans-serif family
// where "Segoe UI" cannot be made (a Wine prefix without a substitute, a damaged font cache), so
// that labels never go blank. The choice is made on the first text and kept for the process, so
// one frame never mixes the two.
#pragma once

#include "editor/gdiplus_win.h"
#include "editor/seams_win.h"

namespace morvwin {

// A new family for one text, to be freed with GdipDeleteFontFamily; the GDI+ status.
Gdiplus::GpStatus createEditorFontFamily(Gdiplus::GpFontFamily** family);

}  // namespace morvwin
