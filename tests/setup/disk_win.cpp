/*
 * Builds, reads, compares and deletes folder trees for the tests, with Windows calls for ordinary
 * files and folders and with Unix programs for symbolic links. Link work converts both paths
 * through Wine, starts the Unix program and then polls until the change shows. A snapshot turns a
 * tree into a sorted map from relative path to content, and two such maps can be compared to see
 * what a setup run changed. Failing to write a test file throws, while reading and removing carry
 * on.
 */
#include "disk_win.h"

#include <stdexcept>
#include <vector>

namespace disk {
namespace {

using UnixFileName = char* (*)(const wchar_t*);

// The function looked up here is exported only by Wine's kernel32, so on Windows itself the result
// is empty, and makeUnixLink takes that as its sign to give up.
std::string unixPath(const std::wstring& path) {
    const auto convert = reinterpret_cast<UnixFileName>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (convert == nullptr) return {};
    char* text = convert(path.c_str());
    if (text == nullptr) return {};
    std::string result = text;
    // Wine allocates the converted name on the process heap and leaves it to the caller to free,
    // hence the copy first.
    HeapFree(GetProcessHeap(), 0, text);
    return result;
}

// Runs a Unix program through Wine's start command and waits for it.
bool runUnix(const std::wstring& arguments) {
    // CreateProcessW may write into its command line, so it needs this modifiable string and not a
    // literal.
    std::wstring line = L"C:\\windows\\system32\\start.exe /wait /unix " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                        &startup, &process))
        return false;
    // If the program is still running after ten seconds, the exit code reads as STILL_ACTIVE
    // (259), which is not 0 and so counts as failure.
    WaitForSingleObject(process.hProcess, 10000);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code == 0;
}

// Wine's start command may return before the Unix program's change is visible.
bool becomes(const std::wstring& path, bool present) {
    // Polls 150 times at 20 ms, about three seconds, until the path exists or is gone as `present`
    // asks.
    for (int attempt = 0; attempt < 150; ++attempt) {
        if ((GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) == present) return true;
        Sleep(20);
    }
    return false;
}

// Widens byte by byte and escapes nothing, so it is meant for ASCII paths without quotation marks.
std::wstring quoted(const std::string& text) {
    return L"\"" + std::wstring(text.begin(), text.end()) + L"\"";
}

// Keys start with a backslash and leave out the root: with an empty `relative`, file b in folder a
// is stored as "\a\b". Trees under different roots can therefore be compared.
void walk(const std::wstring& root, const std::wstring& relative, Tree& tree) {
    WIN32_FIND_DATAW entry{};
    HANDLE search = FindFirstFileW((root + relative + L"\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring name = entry.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring path = relative + L"\\" + name;
        // Tested before the directory bit, because a link to a folder can carry both. Walking into
        // it would list the target's files and might never end on a link to a parent.
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            tree[path] = "<link>";
        } else if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            tree[path] = "<dir>";
            walk(root, path, tree);
        } else {
            tree[path] = readFile(root + path);
        }
    } while (FindNextFileW(search, &entry));
    FindClose(search);
}

}  // namespace

void writeFile(const std::wstring& path, const void* bytes, std::size_t size) {
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot create a test file");
    DWORD written = 0;
    const BOOL ok = WriteFile(file, bytes, static_cast<DWORD>(size), &written, nullptr);
    // The file is closed before the check, so a throw leaves no open handle that would block later
    // deletion.
    CloseHandle(file);
    if (!ok || written != size) throw std::runtime_error("cannot write a test file");
}

void writeFile(const std::wstring& path, const repair::Payload& payload) {
    writeFile(path, payload.data, payload.size);
}

void writeFile(const std::wstring& path, const std::string& bytes) {
    writeFile(path, bytes.data(), bytes.size());
}

// Sharing is wide open so that a file still in use elsewhere can be read. A file that cannot be
// opened yields a marker text, which lets a snapshot finish.
std::string readFile(const std::wstring& path) {
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "<unreadable>";
    LARGE_INTEGER size{};
    GetFileSizeEx(file, &size);
    std::string bytes(static_cast<std::size_t>(size.QuadPart), '\0');
    DWORD read = 0;
    if (!bytes.empty()) ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    CloseHandle(file);
    // Keeps just the bytes that arrived; after a failed read that is none.
    bytes.resize(read);
    return bytes;
}

void makeFolders(const std::wstring& path) {
    const std::size_t slash = path.rfind(L'\\');
    // Stops the recursion at the drive: for "C:\a\b" the backslash at 4 leads to "C:\a", whose
    // backslash at 2 ends it, so "C:" is never created.
    if (slash != std::wstring::npos && slash > 2 && !exists(path.substr(0, slash)))
        makeFolders(path.substr(0, slash));
    CreateDirectoryW(path.c_str(), nullptr);
}

void removeTree(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        // Windows calls would remove the link's target; remove the link itself.
        runUnix(L"/bin/rm -f " + quoted(unixPath(path)));
        becomes(path, false);
        return;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        // DeleteFileW refuses read-only files, so the attributes are reset first.
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(path.c_str());
        return;
    }
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW entry{};
    HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = entry.cFileName;
            if (name != L"." && name != L"..") names.push_back(name);
        } while (FindNextFileW(search, &entry));
        FindClose(search);
    }
    // The folder must be empty before RemoveDirectoryW accepts it, and the search handle is
    // already closed here, as an open one could hold the folder.
    for (const std::wstring& name : names) removeTree(path + L"\\" + name);
    RemoveDirectoryW(path.c_str());
}

bool makeUnixLink(const std::wstring& target, const std::wstring& link) {
    const std::string from = unixPath(target);
    const std::string to = unixPath(link);
    if (from.empty() || to.empty()) return false;
    // Success needs both an exit code of 0 and the link becoming visible to Windows calls.
    return runUnix(L"/bin/ln -s " + quoted(from) + L" " + quoted(to)) && becomes(link, true);
}

Tree snapshot(const std::wstring& root) {
    Tree tree;
    walk(root, L"", tree);
    return tree;
}

bool exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The first pass finds entries that are gone or changed, the second those that are new. Only paths
// are listed, since contents can be whole binaries.
std::string differences(const Tree& before, const Tree& after) {
    std::string text;
    const auto name = [](const std::wstring& path) { return std::string(path.begin(), path.end()); };
    for (const auto& [path, content] : before) {
        const auto found = after.find(path);
        if (found == after.end())
            text += "gone: " + name(path) + "\n";
        else if (found->second != content)
            text += "changed: " + name(path) + "\n";
    }
    for (const auto& [path, content] : after)
        if (before.count(path) == 0) text += "new: " + name(path) + "\n";
    return text;
}

}  // namespace disk
