// The tempo and seed entry box in the colours of the box it opens over, instead of a white
// system field: its background and text, and its sunken frame painted in the box's outline.
#pragma once

#include <windows.h>

#include <cstdint>

namespace morvwin {

// COLORREF of a 0xRRGGBB colour.
constexpr COLORREF colorRefOf(std::uint32_t rgb) {
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

class EntryColours {
  public:
    EntryColours() = default;
    ~EntryColours();
    EntryColours(const EntryColours&) = delete;
    EntryColours& operator=(const EntryColours&) = delete;

    // The answer to WM_CTLCOLOREDIT from the entry box: sets the text colours on its device
    // context and returns the background brush (made on first use, kept until destruction).
    LRESULT answerColourMessage(HDC dc);

    // WM_NCPAINT of the entry box: its client-edge frame in the outline colour.
    static void paintFrame(HWND box);

  private:
    HBRUSH background = nullptr;
};

}  // namespace morvwin
