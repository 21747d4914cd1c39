/*
 * Creates the bitmaps that the picture tools draw or copy into and saves them as PNG through
 * GDI+'s flat functions. Each save looks up the PNG encoder, wraps the bitmap in a GDI+ image and
 * disposes of that image again; the HBITMAP stays with the caller.
 */
#include "tools/morv-shot/png_writer_win.h"

#include <cstring>
#include <vector>

#include "editor/gdiplus_win.h"

namespace shot {

namespace {

bool pngEncoder(CLSID& id) {
    UINT count = 0, bytes = 0;
    if (flat::GdipGetImageEncodersSize(&count, &bytes) != Gdiplus::Ok || bytes == 0) return false;
    // Sized in bytes, not entries: the strings that the entries point to lie in the same buffer,
    // so it must live as long as MimeType is read.
    std::vector<unsigned char> buffer(bytes);
    auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    if (flat::GdipGetImageEncoders(count, bytes, codecs) != Gdiplus::Ok) return false;
    for (UINT i = 0; i < count; ++i) {
        if (codecs[i].MimeType && std::wcscmp(codecs[i].MimeType, L"image/png") == 0) {
            id = codecs[i].Clsid;
            return true;
        }
    }
    return false;
}

}  // namespace

HBITMAP pictureBitmap(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height puts the top row first in memory.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
}

bool writePng(HBITMAP bitmap, const std::wstring& path) {
    CLSID encoder{};
    if (!pngEncoder(encoder)) return false;
    Gdiplus::GpBitmap* image = nullptr;
    if (flat::GdipCreateBitmapFromHBITMAP(bitmap, nullptr, &image) != Gdiplus::Ok) return false;
    const bool saved = flat::GdipSaveImageToFile(image, path.c_str(), &encoder, nullptr) == Gdiplus::Ok;
    flat::GdipDisposeImage(image);
    return saved;
}

}  // namespace shot
