// GDI+ as the editor and its tools use it: the headers in the order GDI+ needs them, and one short
// name for the flat API, which the drawing code calls directly to get status codes, not exceptions.
#pragma once

#include <windows.h>

#include <objidl.h>

#include <gdiplus.h>

namespace flat = Gdiplus::DllExports;
