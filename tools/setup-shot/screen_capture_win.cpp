/*
 * Takes pictures of a window by copying the screen under its rectangle, so whatever covers the
 * window would end up in the picture. Saving therefore brings the window forward, lets it work
 * through its messages, waits until two grabs in a row are identical, and only then grabs the
 * bitmap that is written.
 */
#include "tools/setup-shot/screen_capture_win.h"

#include <cstring>
#include <vector>

#include "tools/morv-shot/png_writer_win.h"

namespace setupshot {
namespace {

// The screen's pixels under the window's rectangle, as a 24-bit top-down DIB section.
HBITMAP grab(HWND window, RECT& area) {
    if (!GetWindowRect(window, &area)) return nullptr;
    const int width = area.right - area.left, height = area.bottom - area.top;
    if (width <= 0 || height <= 0) return nullptr;
    HBITMAP bitmap = shot::pictureBitmap(width, height);
    if (!bitmap) return nullptr;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
    SelectObject(memory, previous);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return bitmap;
}

std::vector<unsigned char> pixelsOf(HBITMAP bitmap) {
    DIBSECTION section{};
    // Only a DIB section fills the whole structure; for another bitmap there are no direct pixel
    // bits to read, and the result is empty.
    if (GetObjectW(bitmap, sizeof section, &section) != sizeof section) return {};
    const auto* bits = static_cast<const unsigned char*>(section.dsBm.bmBits);
    // The row length includes padding to four bytes: 101 pixels take 303 bytes but occupy 304.
    const size_t bytes = static_cast<size_t>(section.dsBm.bmWidthBytes) * static_cast<size_t>(section.dsBm.bmHeight);
    return std::vector<unsigned char>(bits, bits + bytes);
}

std::vector<unsigned char> currentPixels(HWND window) {
    RECT area{};
    HBITMAP bitmap = grab(window, area);
    if (!bitmap) return {};
    std::vector<unsigned char> pixels = pixelsOf(bitmap);
    DeleteObject(bitmap);
    return pixels;
}

void bringToFront(HWND window) {
    // The zero position and size are ignored because of the NOMOVE and NOSIZE flags; only the
    // stacking order and visibility change.
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    SetForegroundWindow(window);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
}

}  // namespace

bool waitForStillPicture(HWND window, DWORD gapMs, DWORD timeoutMs) {
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    std::vector<unsigned char> last = currentPixels(window);
    while (GetTickCount64() < end) {
        Sleep(gapMs);
        std::vector<unsigned char> next = currentPixels(window);
        // Two failed grabs are equal as well, both being empty, so an empty one does not count as
        // still. Success takes at least one gap, and since the time is checked only between grabs,
        // the wait can overrun its limit by about one gap.
        if (!next.empty() && next == last) return true;
        last = std::move(next);
    }
    return false;
}

bool saveWindowPicture(HWND window, const std::wstring& path) {
    bringToFront(window);
    // Repaints run in the window's own thread; a sent message returns after the queued ones.
    DWORD_PTR ignored = 0;
    // The time limit keeps a hung window from blocking the tool. The result can be ignored because
    // the wait for a still picture follows.
    SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &ignored);
    if (!waitForStillPicture(window, 250, 10000)) return false;
    RECT area{};
    // The comparison kept only copies of the pixels, so the bitmap to be written is grabbed anew.
    HBITMAP bitmap = grab(window, area);
    if (!bitmap) return false;
    const bool saved = shot::writePng(bitmap, path);
    DeleteObject(bitmap);
    return saved;
}

}  // namespace setupshot
