// The bitmaps pictures are drawn or copied into, and their PNG files, written with GDI+'s own encoder.
#pragma once

#include <windows.h>

#include <string>

namespace shot {

// A 24-bit top-down DIB section of the size, or null.
HBITMAP pictureBitmap(int width, int height);

// GDI+ must be started. False when the encoder is missing or the file cannot be written.
bool writePng(HBITMAP bitmap, const std::wstring& path);

}  // namespace shot
