#include "editor/frame_win.h"

#include "editor/canvas_win.h"
#include "editor/layout.h"
#include "editor/view_scale.h"

namespace morvwin {

FrameBitmapMaker createFrameBitmap = CreateCompatibleBitmap;
FramePainter framePainter = paintEditor;

namespace {

void drawOn(HDC dc, const tl::Engine& engine, WaveCache& cache, const PaneLook& look) noexcept {
    try {
        Canvas canvas(dc);
        // At a factor of 1 the canvas is drawn on as it is, so every pixel stays the same.
        ScaledSurface scaled(canvas, look.scale);
        Surface& surface = look.scale == 1.0 ? static_cast<Surface&>(canvas) : scaled;
        const tl::ViewSnapshot view = tl::viewSnapshot(engine);
        framePainter(surface, cache, view, engineValues(engine), look);
    } catch (...) {
        // The frame stays as far as it was drawn; the copy and clean-up still run.
    }
}

}  // namespace

void drawFrame(HDC target, const tl::Engine& engine, WaveCache& cache, const PaneLook& look) {
    const int width = scaledLength(frameWidth, look.scale), height = scaledLength(frameHeight, look.scale);
    HDC memory = CreateCompatibleDC(target);
    HBITMAP bitmap = memory ? createFrameBitmap(target, width, height) : nullptr;
    HGDIOBJ previous = memory && bitmap ? SelectObject(memory, bitmap) : nullptr;
    const bool buffered = previous != nullptr && previous != HGDI_ERROR;
    drawOn(buffered ? memory : target, engine, cache, look);
    if (buffered) {
        BitBlt(target, 0, 0, width, height, memory, 0, 0, SRCCOPY);
        SelectObject(memory, previous);
    }
    if (bitmap) DeleteObject(bitmap);
    if (memory) DeleteDC(memory);
}

void paintFrame(HWND window, const tl::Engine& engine, WaveCache& cache, const PaneLook& look) {
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(window, &paint);
    if (dc) drawFrame(dc, engine, cache, look);
    EndPaint(window, &paint);
}

}  // namespace morvwin
