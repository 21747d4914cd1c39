// A bitmap for the tests to draw whole editor frames into and read colours back from.
#pragma once

#include <windows.h>

#include <cstdint>

#include "editor/layout.h"
#include "editor/view_scale.h"

namespace morvwin {

// A 32-bit top-down bitmap of the frame's size at the scale, selected into a memory context and
// filled with magenta, so that whatever a frame leaves undrawn shows.
class FramePixels {
  public:
    explicit FramePixels(double scale = 1.0)
        : width(scaledLength(frameWidth, scale)), height(scaledLength(frameHeight, scale)) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
        dc = CreateCompatibleDC(nullptr);
        previous = SelectObject(dc, bitmap);
        for (int i = 0; i < width * height; ++i) bits[i] = 0xFF00FF;
    }
    ~FramePixels() {
        SelectObject(dc, previous);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    FramePixels(const FramePixels&) = delete;
    FramePixels& operator=(const FramePixels&) = delete;

    // 0xRRGGBB at a point.
    std::uint32_t at(int x, int y) const {
        GdiFlush();
        return bits[y * width + x] & 0xFFFFFF;
    }

    const int width, height;
    HDC dc = nullptr;

  private:
    HBITMAP bitmap = nullptr;
    std::uint32_t* bits = nullptr;
    HGDIOBJ previous = nullptr;
};

}  // namespace morvwin
