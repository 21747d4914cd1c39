#include "editor/entry_colours_win.h"

#include "editor/palette.h"

namespace morvwin {

EntryColours::~EntryColours() {
    if (background != nullptr) DeleteObject(background);
}

LRESULT EntryColours::answerColourMessage(HDC dc) {
    if (background == nullptr) background = CreateSolidBrush(colorRefOf(colour::controlFill));
    SetTextColor(dc, colorRefOf(colour::nearWhite));
    SetBkColor(dc, colorRefOf(colour::controlFill));
    // Without a brush the edit control falls back to its white system field.
    return reinterpret_cast<LRESULT>(background);
}

void EntryColours::paintFrame(HWND box) {
    HDC dc = GetWindowDC(box);
    if (dc == nullptr) return;
    RECT window{};
    GetWindowRect(box, &window);
    RECT client{};
    GetClientRect(box, &client);
    MapWindowPoints(box, nullptr, reinterpret_cast<POINT*>(&client), 2);
    OffsetRect(&client, -window.left, -window.top);
    RECT outer = window;
    OffsetRect(&outer, -window.left, -window.top);
    // Only the frame: the client area is the edit control's own.
    ExcludeClipRect(dc, client.left, client.top, client.right, client.bottom);
    HBRUSH frame = CreateSolidBrush(colorRefOf(colour::outline));
    if (frame != nullptr) {
        FillRect(dc, &outer, frame);
        DeleteObject(frame);
    }
    ReleaseDC(box, dc);
}

}  // namespace morvwin
