// The dark header of the setup dialog with the icon, the product name and the build line.
#include "setup/setup_dialog_win.h"

namespace repair {
namespace {

// The negative height asks CreateFontW for that character height rather than a cell height. The
// caller owns the returned font and must delete it.
HFONT headerFont(int height, int weight) {
    return CreateFontW(-height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH, L"Segoe UI");
}

// Selects the previous font back before deleting its own, because a font must not be deleted while
// a device context still holds it. The text colour stays changed afterwards.
void drawText(HDC dc, int x, int y, int height, int weight, COLORREF colour, const wchar_t* text) {
    HFONT font = headerFont(height, weight);
    HGDIOBJ previous = SelectObject(dc, font);
    SetTextColor(dc, colour);
    TextOutW(dc, x, y, text, lstrlenW(text));
    SelectObject(dc, previous);
    DeleteObject(font);
}

}  // namespace

void paintHeader(const DRAWITEMSTRUCT& item) {
    const RECT& area = item.rcItem;
    const int h = area.bottom - area.top;
    HBRUSH background = CreateSolidBrush(RGB(20, 22, 25));
    FillRect(item.hDC, &area, background);
    DeleteObject(background);

    // The icon takes two thirds of the height with a sixth as margin: for h = 90 it is 60 wide,
    // starting at 15, so it sits centred in a square and the text can begin at h.
    const int side = 2 * h / 3;
    HICON icon = static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON, side, side, LR_DEFAULTCOLOR));
    if (icon != nullptr) {
        DrawIconEx(item.hDC, area.left + h / 6, area.top + h / 6, icon, side, side, 0, nullptr, DI_NORMAL);
        DestroyIcon(icon);
    }

    // Without the transparent mode each text cell would be filled with the background colour over
    // the dark header.
    const int mode = SetBkMode(item.hDC, TRANSPARENT);
    drawText(item.hDC, area.left + h, area.top + h / 7, h / 3, 700, RGB(242, 243, 235), L"MORV TESK 1.0");
    drawText(item.hDC, area.left + h, area.top + 57 * h / 100, h / 6, 600, RGB(209, 248, 121),
             L"SETUP     /     WINDOWS x64     /     104");
    SetBkMode(item.hDC, mode);
}

}  // namespace repair
