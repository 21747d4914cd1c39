// The editor's seams: the calls it makes through a replaceable pointer, so that a test can stand in
// for what a headless machine cannot give (a user at a dialog, a clock that jumps, a refused
// bitmap, timer, subclass, font or shell item, drawing that fails part-way). Each is declared here
// the same way, a type and the pointer, with the call the product makes by default; the file that
// owns the call defines it with that default. Only tests assign them (scripts/check-layout.sh
// refuses an assignment anywhere else).
#pragma once

#include <commctrl.h>
#include <commdlg.h>
#include <shobjidl.h>

#include <cstdint>
#include <string>

#include "editor/gdiplus_win.h"

namespace tl {
struct ViewSnapshot;
}

namespace morvwin {

class Surface;
struct WaveCache;
struct EngineValues;
struct PaneLook;

// The millisecond tick count the status line expires by. Default: GetTickCount64.
using TickCount = std::uint64_t (*)();
extern TickCount paneTickCount;

// The refresh timer. Default: SetTimer.
using TimerStart = UINT_PTR(WINAPI*)(HWND window, UINT_PTR id, UINT periodMs, TIMERPROC procedure);
extern TimerStart paneSetTimer;

// The text-entry box's subclass. Default: SetWindowSubclass.
using SubclassInstall = BOOL(WINAPI*)(HWND box, SUBCLASSPROC procedure, UINT_PTR id, DWORD_PTR data);
extern SubclassInstall subclassEntryBox;

// The frame's off-screen bitmap; refused, the frame draws unbuffered. Default:
// CreateCompatibleBitmap.
using FrameBitmapMaker = HBITMAP(WINAPI*)(HDC dc, int width, int height);
extern FrameBitmapMaker createFrameBitmap;

// The frame's content. Default: paintEditor.
using FramePainter = void (*)(Surface& surface, WaveCache& cache, const tl::ViewSnapshot& view,
                              const EngineValues& values, const PaneLook& look);
extern FramePainter framePainter;

// The "Load sample" question; empty when cancelled. Default: askForSampleFile.
using SampleFileChooser = std::wstring (*)(HWND owner);
extern SampleFileChooser chooseSampleFile;

// The open dialog behind askForSampleFile. Default: GetOpenFileNameW.
using OpenDialog = BOOL(WINAPI*)(OPENFILENAMEW* dialog);
extern OpenDialog openDialog;

// The Save WAV dialog. Default: GetSaveFileNameW.
using SaveDialog = BOOL(WINAPI*)(OPENFILENAMEW* dialog);
extern SaveDialog saveDialog;

// The dragged file's shell item. Default: SHCreateItemFromParsingName.
using ShellItemCreator = HRESULT(WINAPI*)(PCWSTR path, IBindCtx* context, REFIID iid, void** item);
extern ShellItemCreator createShellItem;

// A font family by name; tests refuse "Segoe UI" through it. Default:
// GdipCreateFontFamilyFromName.
using NamedFontFamilyMaker = Gdiplus::GpStatus(WINGDIPAPI*)(GDIPCONST WCHAR* name,
                                                            Gdiplus::GpFontCollection* collection,
                                                            Gdiplus::GpFontFamily** family);
extern NamedFontFamilyMaker createNamedFontFamily;

}  // namespace morvwin
