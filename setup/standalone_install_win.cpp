/*
 * Installs the standalone program into the current account's folders, adds a Start-menu shortcut,
 * and can later tell whether a shortcut is the one it writes. The install checks that the place is
 * free, loads the payload, checks again, writes the program and compares it with the payload
 * before it turns to the shortcut. A program that cannot be written is undone and thrown as a
 * failure, while a missing shortcut only changes the last log line. Paths are derived afresh from
 * the known folders, so no state is kept between calls. The shortcut functions need COM
 * initialised on the calling thread.
 */
#include "setup/standalone_install_win.h"

#include <windows.h>

#include <objbase.h>
#include <shlobj.h>

#include <vector>

#include "setup/failure.h"
#include "setup/file_checks_win.h"
#include "setup/file_system_win.h"
#include "setup/payload.h"

namespace repair {
namespace {

constexpr wchar_t productFolder[] = L"\\MORV TESK 1.0";
constexpr wchar_t exeName[] = L"\\MORV TESK 1.0.exe";

// A directory answers false here, since the install can use a folder that is already there. A
// plain file where a folder belongs answers true.
bool existsOrInTheWay(const std::wstring& path) {
    const PathKind kind = pathKind(path);
    return kind != PathKind::Missing && kind != PathKind::Directory;
}

// Each folder missing or a plain directory, and no program at the exe path.
bool placeFree(const StandaloneLocation& location) {
    for (const std::wstring* folder : {&location.programs, &location.maker, &location.app})
        if (existsOrInTheWay(*folder)) return false;
    // Stricter than for the folders: even a directory at the exe path makes the place occupied.
    return pathKind(location.exe) == PathKind::Missing;
}

// Goes backwards so that inner folders are removed before the ones holding them. RemoveDirectoryW
// refuses a folder that is not empty, so one that has gained other content stays.
void removeCreated(const std::vector<std::wstring>& created) {
    for (auto folder = created.rbegin(); folder != created.rend(); ++folder)
        RemoveDirectoryW(folder->c_str());
}

void writeProgram(const StandaloneLocation& location, const Payload& payload) {
    std::vector<std::wstring> created;
    try {
        for (const std::wstring* folder : {&location.programs, &location.maker, &location.app})
            ensureDirectory(*folder, created);
        writeAtomically(location.exe, payload);
    } catch (...) {
        // Whatever was thrown on the way, the caller sees one failure that carries the exe path.
        removeCreated(created);
        throw Failure{StandaloneNotWritten, location.exe};
    }
    // Stays false when the comparison throws, so a program that cannot be read back is handled
    // like one with the wrong bytes.
    bool same = false;
    try {
        same = pathKind(location.exe) == PathKind::File && sameAsPayload(location.exe, payload);
    } catch (...) {
    }
    if (!same) {
        // The file has to go first, because its folder can only be removed once it is empty.
        DeleteFileW(location.exe.c_str());
        removeCreated(created);
        throw Failure{StandaloneNotWritten, location.exe};
    }
}

// Releases a COM interface on every way out.
template <class Interface>
class Held {
  public:
    // Copying is ruled out because two holders of one pointer would release it twice. The pointer
    // is public so that its address can be passed as the out parameter of a COM call.
    Held() = default;
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() {
        if (pointer != nullptr) pointer->Release();
    }
    Interface* pointer = nullptr;
};

// Fills a new link and saves it under the given name, stopping at the first call that fails. The
// values set here are the ones isOwnShortcut compares, so a change to either must be made in both,
// or the uninstall leaves the shortcut in place.
bool saveLink(const StandaloneLocation& location, const std::wstring& temporary) {
    Held<IShellLinkW> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link.pointer))))
        return false;
    Held<IPersistFile> file;
    if (FAILED(link.pointer->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file.pointer))))
        return false;
    return SUCCEEDED(link.pointer->SetPath(location.exe.c_str())) &&
           SUCCEEDED(link.pointer->SetWorkingDirectory(location.app.c_str())) &&
           SUCCEEDED(link.pointer->SetIconLocation(location.exe.c_str(), 0)) &&
           SUCCEEDED(link.pointer->SetDescription(shortcutDescription)) &&
           SUCCEEDED(file.pointer->Save(temporary.c_str(), TRUE));
}

// True when the shortcut was created; an existing one is never replaced.
bool createShortcut(const StandaloneLocation& location) {
    const std::wstring folder = knownFolder(FOLDERID_Programs);
    if (pathKind(folder) != PathKind::Directory) return false;
    const std::wstring target = folder + L"\\MORV TESK 1.0.lnk";
    if (pathKind(target) != PathKind::Missing) return false;
    // The link is saved under a unique name in the same folder and then moved, so the final name
    // never shows a half-written shortcut.
    const std::wstring temporary = folder + L"\\MORV TESK 1.0." + uniqueToken() + L".lnk";
    if (pathKind(temporary) != PathKind::Missing) return false;
    if (saveLink(location, temporary) && fileSystem.moveFile(temporary.c_str(), target.c_str())) return true;
    // Also reached when saving failed before any file existed; the deletion then simply finds
    // nothing.
    DeleteFileW(temporary.c_str());
    return false;
}

// By this point the program is installed and checked, so an exception becomes false instead of
// making the whole install look failed.
bool shortcutCreated(const StandaloneLocation& location) {
    try {
        return createShortcut(location);
    } catch (...) {
        return false;
    }
}

}  // namespace

bool isOwnShortcut(const StandaloneLocation& location, const std::wstring& path) {
    Held<IShellLinkW> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link.pointer))))
        return false;
    Held<IPersistFile> file;
    if (FAILED(link.pointer->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file.pointer))) ||
        FAILED(file.pointer->Load(path.c_str(), STGM_READ)))
        return false;
    wchar_t target[MAX_PATH] = {}, folder[MAX_PATH] = {}, icon[MAX_PATH] = {}, arguments[MAX_PATH] = {};
    wchar_t description[MAX_PATH] = {};
    // Starts at -1 so that the test for index 0 passes only when the link itself supplied that
    // index.
    int iconIndex = -1;
    return SUCCEEDED(link.pointer->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH)) &&
           SUCCEEDED(link.pointer->GetWorkingDirectory(folder, MAX_PATH)) &&
           SUCCEEDED(link.pointer->GetIconLocation(icon, MAX_PATH, &iconIndex)) &&
           SUCCEEDED(link.pointer->GetArguments(arguments, MAX_PATH)) &&
           SUCCEEDED(link.pointer->GetDescription(description, MAX_PATH)) &&
           sameFileName(location.exe.c_str(), target) && sameFileName(location.app.c_str(), folder) &&
           sameFileName(location.exe.c_str(), icon) && iconIndex == 0 && arguments[0] == L'\0' &&
           std::wstring(description) == shortcutDescription;
}

StandaloneLocation standaloneLocation() {
    StandaloneLocation location;
    location.programs = knownFolder(FOLDERID_LocalAppData) + L"\\Programs";
    location.maker = location.programs + L"\\MORV";
    location.app = location.maker + productFolder;
    location.exe = location.app + exeName;
    return location;
}

std::wstring allUsersStandalonePath() {
    return knownFolder(FOLDERID_ProgramFiles) + L"\\MORV" + productFolder + exeName;
}

// Must give the same path as the target in createShortcut, or the uninstall would look for the
// shortcut in the wrong place.
std::wstring shortcutPath() {
    return knownFolder(FOLDERID_Programs) + L"\\MORV TESK 1.0.lnk";
}

bool standaloneLocationFree() {
    // For the all-users install only the program itself counts; its folders may exist without
    // blocking this account.
    if (pathKind(allUsersStandalonePath()) != PathKind::Missing) return false;
    return placeFree(standaloneLocation());
}

// An occupied place is logged and ends the call normally; only real failures are thrown.
void installStandalone(const LogLine& log) {
    if (!standaloneLocationFree()) {
        log(standaloneInUseLine);
        return;
    }
    const Payload payload = loadPayload(standalonePayloadId);
    const StandaloneLocation location = standaloneLocation();
    // Loading the payload takes time, so the account's place is checked once more just before the
    // first write.
    if (!placeFree(location)) {
        log(standaloneInUseLine);
        return;
    }
    writeProgram(location, payload);
    log(L"Installed standalone app   " + location.exe);
    log(shortcutCreated(location) ? L"Open MORV TESK 1.0 from Start."
                                  : L"Shortcut left unchanged. Open the app from the path above.");
}

}  // namespace repair
