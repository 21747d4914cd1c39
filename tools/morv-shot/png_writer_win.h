// Saves a bitmap as a PNG file with GDI+'s own encoder.
#pragma once

#include <windows.h>

#include <string>

namespace shot {

// GDI+ must be started. False when the encoder is missing or the file cannot be written.
bool writePng(HBITMAP bitmap, const std::wstring& path);

}  // namespace shot
