// The "Apps & features" entry of the current user and the setup copy it runs.
#include <vector>

#include "setup/failure.h"
#include "setup/file_checks_win.h"
#include "setup/uninstall_win.h"

namespace repair {
namespace {

// Counted in characters, not bytes.
constexpr DWORD longestPath = 32768;

void setText(HKEY key, const wchar_t* name, const std::wstring& value) {
    // The registry wants the size in bytes with the terminating zero: "MORV" gives (4 + 1) * 2 =
    // 10.
    const auto bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    if (RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), bytes) !=
        ERROR_SUCCESS)
        throw Failure{WriteUnfinished, uninstallKey};
}

void setNumber(HKEY key, const wchar_t* name, DWORD value) {
    if (RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) !=
        ERROR_SUCCESS)
        throw Failure{WriteUnfinished, uninstallKey};
}

// Writes below the current user's key, so no elevation is needed. An existing key is opened rather
// than refused, so registering again overwrites the values.
void writeEntry(const StandaloneLocation& location, const std::wstring& copy) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, uninstallKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        throw Failure{WriteUnfinished, uninstallKey};
    try {
        setText(key, L"DisplayName", L"MORV TESK 1.0");
        setText(key, L"DisplayVersion", L"1.0.0.104");
        setText(key, L"Publisher", L"MORV");
        setText(key, L"InstallLocation", location.app);
        setText(key, L"DisplayIcon", copy + L",0");
        // The quotes keep the path in one piece, since the folder name contains spaces.
        setText(key, L"UninstallString", L"\"" + copy + L"\" --uninstall");
        setText(key, L"QuietUninstallString", L"\"" + copy + L"\" --uninstall --quiet");
        setNumber(key, L"NoModify", 1);
        setNumber(key, L"NoRepair", 1);
    } catch (...) {
        // Closes the key before the same failure travels on to the caller.
        RegCloseKey(key);
        throw;
    }
    RegCloseKey(key);
}

}  // namespace

std::wstring ownProgramPath() {
    std::vector<wchar_t> path(longestPath);
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), longestPath);
    // GetModuleFileNameW returns the buffer size when it had to cut the path, so a length equal to
    // the limit is a failure, not a usable path.
    if (length == 0 || length >= longestPath) throw Failure{ChildNotStarted, {}};
    return std::wstring(path.data(), length);
}

std::vector<std::uint8_t> fileBytes(const std::wstring& path) {
    // Others may read or delete the file meanwhile, but not open it for writing, so its content
    // holds still during the read.
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw Failure{FileUnreadable, path};
    LARGE_INTEGER size{};
    std::vector<std::uint8_t> bytes;
    DWORD read = 0;
    // The limit, one byte below 2 GiB, keeps the size within the DWORD that a single ReadFile
    // takes.
    const bool sized = GetFileSizeEx(file, &size) && size.QuadPart <= 0x7FFFFFFF;
    if (sized) bytes.resize(static_cast<std::size_t>(size.QuadPart));
    // A short read counts as failure too, so the caller never gets part of a file.
    const bool whole = sized &&
                       ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) &&
                       read == bytes.size();
    CloseHandle(file);
    if (!whole) throw Failure{FileUnreadable, path};
    return bytes;
}

// The copy lies inside the program's folder, so the uninstall has to delete it or move it out
// before that folder can go.
std::wstring keptSetupPath() {
    return standaloneLocation().app + L"\\MORV-Setup-104.exe";
}

void registerUninstall() {
    const StandaloneLocation location = standaloneLocation();
    std::vector<std::wstring> created;
    // The folders are ensured here as well, so registering does not depend on the standalone
    // program having been installed.
    for (const std::wstring* folder : {&location.programs, &location.maker, &location.app})
        ensureDirectory(*folder, created);
    const std::wstring copy = keptSetupPath();
    const std::wstring own = ownProgramPath();
    // When setup already runs from the kept copy, there is nothing to copy and the file is left
    // alone.
    if (!sameFileName(copy.c_str(), own.c_str())) {
        const std::vector<std::uint8_t> image = fileBytes(own);
        std::vector<std::wstring> written;
        writeIfMissing(copy, Payload{image.data(), static_cast<std::uint32_t>(image.size())}, written);
    }
    // Written last, so a copy that fails with an exception leaves no new entry pointing at it.
    writeEntry(location, copy);
}

// An entry that is already gone counts as removed, so the uninstall can be run a second time.
bool removeUninstallEntry() {
    const LSTATUS status = RegDeleteKeyW(HKEY_CURRENT_USER, uninstallKey);
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

}  // namespace repair
