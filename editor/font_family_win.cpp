#include "editor/font_family_win.h"

#include <atomic>
#include <mutex>

namespace morvwin {

NamedFontFamilyMaker createNamedFontFamily = flat::GdipCreateFontFamilyFromName;

namespace {

enum class Choice { undecided, segoeUi, genericSansSerif };
std::atomic<Choice> choice{Choice::undecided};

// The generic sans-serif family's name, read once. The generic family itself is the system's
// to keep, so it is asked for once and never deleted; every text makes its own by this name.
const WCHAR* genericSansSerifName() {
    static WCHAR name[LF_FACESIZE] = {};
    static std::once_flag once;
    std::call_once(once, [] {
        Gdiplus::GpFontFamily* generic = nullptr;
        if (flat::GdipGetGenericFontFamilySansSerif(&generic) != Gdiplus::Ok || generic == nullptr) return;
        if (flat::GdipGetFamilyName(generic, name, LANG_NEUTRAL) != Gdiplus::Ok) name[0] = L'\0';
    });
    return name;
}

}  // namespace

Gdiplus::GpStatus createEditorFontFamily(Gdiplus::GpFontFamily** family) {
    *family = nullptr;
    if (choice.load() != Choice::genericSansSerif) {
        const Gdiplus::GpStatus status = createNamedFontFamily(L"Segoe UI", nullptr, family);
        if (status == Gdiplus::Ok && *family != nullptr) {
            choice.store(Choice::segoeUi);
            return status;
        }
        *family = nullptr;
        // Once "Segoe UI" has worked, a later failure is that call's alone.
        Choice expected = Choice::undecided;
        if (!choice.compare_exchange_strong(expected, Choice::genericSansSerif)) return status;
    }
    const WCHAR* name = genericSansSerifName();
    if (name[0] == L'\0') return Gdiplus::FontFamilyNotFound;
    return flat::GdipCreateFontFamilyFromName(name, nullptr, family);
}

}  // namespace morvwin
