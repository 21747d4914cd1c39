/*
 * Keeps at most one scaled copy of the stock dialog font and falls back to the stock font, which
 * is never deleted.
 */
#include "editor/entry_font_win.h"

#include <cmath>

namespace morvwin {

EntryFont::~EntryFont() {
    if (scaled != nullptr) DeleteObject(scaled);
}

HFONT EntryFont::at(double scale) {
    const auto stock = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    if (scale == 1.0) return stock;
    if (scaled != nullptr && scaledFor == scale) return scaled;
    LOGFONTW face{};
    if (GetObjectW(stock, sizeof face, &face) != sizeof face) return stock;
    face.lfHeight = static_cast<LONG>(std::lround(face.lfHeight * scale));
    face.lfWidth = static_cast<LONG>(std::lround(face.lfWidth * scale));
    HFONT made = CreateFontIndirectW(&face);
    if (made == nullptr) return stock;
    // The old font goes only once its replacement exists, so callers must have stopped using the
    // earlier handle.
    if (scaled != nullptr) DeleteObject(scaled);
    scaled = made;
    scaledFor = scale;
    return scaled;
}

}  // namespace morvwin
