// What a dragged data object or a shell drop offers the editor: a check that it may hold a
// sample path, and the path itself.
#pragma once

#include <windows.h>

#include <ole2.h>
#include <shellapi.h>

#include <array>
#include <string>

namespace morvwin::drop {

// The five formats tried in order: CF_HDROP, "FileNameW", "FileName", CF_UNICODETEXT, CF_TEXT.
// A registered format that could not be looked up is 0 and skipped.
using TriedFormats = std::array<CLIPFORMAT, 5>;

TriedFormats triedFormats(CLIPFORMAT fileNameW, CLIPFORMAT fileName);

// True when the data object says it has one of the formats in global memory: QueryGetData first,
// then up to 64 entries of its format list, then, without a list, any E_NOTIMPL answer.
bool offersDroppablePath(IDataObject* data, const TriedFormats& formats);

// The first usable sample path the data object holds in the first format that gives one; empty
// when none does.
std::wstring droppedPath(IDataObject* data, const TriedFormats& formats);

// The first of at most 256 files of a shell drop whose path is usable; empty when none is.
std::wstring firstUsableDroppedFile(HDROP drop);

}  // namespace morvwin::drop
