// The built file's version fields, manifest and icons, read back from the file.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_paths.h"

namespace {

// Reads one string from the 040904B0 table, which is US English in Unicode. An absent or empty
// value comes back as "<missing>", so a failed comparison prints something readable and no null
// pointer is turned into a string. The text found lies inside info, and the return copies it.
std::wstring versionString(const std::vector<BYTE>& info, const wchar_t* name) {
    void* value = nullptr;
    UINT length = 0;
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    if (!VerQueryValueW(info.data(), path.c_str(), &value, &length) || length == 0) return L"<missing>";
    return static_cast<const wchar_t*>(value);
}

#pragma pack(push, 2)
// Mirrors the bytes stored in the file, so field order and the 2-byte packing both matter. An
// entry takes 4 + 2 + 2 + 4 + 2 = 14 bytes; default alignment would pad it to 16, and every entry
// after the first would be read from the wrong offset.
struct GroupIconEntry {
    BYTE width, height, colours, reserved;
    WORD planes, bitCount;
    DWORD bytes;
    WORD id;
};
// Six bytes, followed directly by count entries.
struct GroupIconHeader {
    WORD reserved, type, count;
};
#pragma pack(pop)

class BuiltFile : public ::testing::Test {
  protected:
    void SetUp() override {
        // Mapped for its resources only: none of the program's code runs and its imports are not
        // resolved.
        module = LoadLibraryExW(testpaths::standaloneExe, nullptr,
                                LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(module, nullptr) << GetLastError();
    }
    void TearDown() override {
        // TearDown also runs after the ASSERT in SetUp has failed, when module is still null.
        if (module != nullptr) FreeLibrary(module);
    }
    // Copies the resource's bytes out of the mapped module; the locked pointer belongs to the
    // module and needs no release. A resource that is not found gives an empty string, so callers
    // check the size before reading structures from it.
    std::string resource(LPCWSTR type, LPCWSTR name) {
        HRSRC found = FindResourceW(module, name, type);
        if (found == nullptr) return {};
        const auto* data = static_cast<const char*>(LockResource(LoadResource(module, found)));
        return std::string(data, SizeofResource(module, found));
    }
    HMODULE module = nullptr;
};

TEST_F(BuiltFile, VersionResource) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(testpaths::standaloneExe, &ignored);
    ASSERT_GT(size, 0u);
    std::vector<BYTE> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(testpaths::standaloneExe, 0, size, info.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The root block holds the numeric fields. fixed points into info, which must therefore
    // outlive it.
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 102u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwProductVersionLS, 102u);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
    EXPECT_EQ(versionString(info, L"CompanyName"), L"MORV");
    EXPECT_EQ(versionString(info, L"FileDescription"), L"MORV TESK 1.0 Standalone");
    EXPECT_EQ(versionString(info, L"ProductName"), L"MORV TESK 1.0");
    EXPECT_EQ(versionString(info, L"FileVersion"), L"1.0.0.102");
    EXPECT_EQ(versionString(info, L"ProductVersion"), L"1.0.0.102");
    EXPECT_EQ(versionString(info, L"OriginalFilename"), L"MORV TESK 1.0.exe");
}

TEST_F(BuiltFile, Manifest) {
    const std::string manifest = resource(RT_MANIFEST, MAKEINTRESOURCEW(1));
    ASSERT_FALSE(manifest.empty());
    // The fragments are matched literally, so a change of attribute order or spacing in the
    // manifest fails here too.
    for (
        const char* expected : {
            R"(<assemblyIdentity type="win32" name="MORV.TESK" version="1.0.0.102" processorArchitecture="amd64"/>)",
            R"(<requestedExecutionLevel level="asInvoker" uiAccess="false"/>)",
            R"(<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>)",
            R"(name="Microsoft.Windows.Common-Controls" version="6.0.0.0" processorArchitecture="amd64")",
            R"(<dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true/pm</dpiAware>)",
            R"(<dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">PerMonitorV2, PerMonitor</dpiAwareness>)",
        })
        EXPECT_NE(manifest.find(expected), std::string::npos) << expected;
    // Only the one manifest.
    EXPECT_EQ(FindResourceW(module, MAKEINTRESOURCEW(2), RT_MANIFEST), nullptr);
}

TEST_F(BuiltFile, IconGroupWithFiveSizesOfTheLogo) {
    // What the window class loads: the large icon and the small one.
    HICON large = LoadIconW(module, MAKEINTRESOURCEW(1));
    EXPECT_NE(large, nullptr);
    HANDLE small = LoadImageW(module, MAKEINTRESOURCEW(1), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                              GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR);
    EXPECT_NE(small, nullptr);
    // LoadImageW without LR_SHARED gives an icon the caller must destroy, while the one from
    // LoadIconW is shared and must not be.
    if (small != nullptr) DestroyIcon(static_cast<HICON>(small));

    const std::string group = resource(RT_GROUP_ICON, MAKEINTRESOURCEW(1));
    ASSERT_GE(group.size(), sizeof(GroupIconHeader));
    const auto* header = reinterpret_cast<const GroupIconHeader*>(group.data());
    ASSERT_EQ(header->count, 5);
    // 6 + 5 * 14 = 76 bytes, with nothing after the last entry.
    ASSERT_EQ(group.size(), sizeof(GroupIconHeader) + 5 * sizeof(GroupIconEntry));
    const auto* entries = reinterpret_cast<const GroupIconEntry*>(group.data() + sizeof(GroupIconHeader));
    const int sizes[] = {16, 24, 32, 48, 256};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(sizes[i]);
        // The width is a single byte, so 256 is stored as 0.
        EXPECT_EQ(entries[i].width == 0 ? 256 : entries[i].width, sizes[i]);
        EXPECT_EQ(entries[i].bitCount, 32);
        const std::string image = resource(RT_ICON, MAKEINTRESOURCEW(entries[i].id));
        ASSERT_EQ(image.size(), entries[i].bytes);
        const auto* bitmap = reinterpret_cast<const BITMAPINFOHEADER*>(image.data());
        EXPECT_EQ(bitmap->biWidth, sizes[i]);
        // An icon's bitmap header counts the colour rows and the mask rows together, so the
        // 16-pixel image says 32.
        EXPECT_EQ(bitmap->biHeight, 2 * sizes[i]);
        // The system makes a real icon of each size from it.
        HICON icon = CreateIconFromResourceEx(reinterpret_cast<BYTE*>(const_cast<char*>(image.data())),
                                              entries[i].bytes, TRUE, 0x00030000, sizes[i], sizes[i], 0);
        EXPECT_NE(icon, nullptr);
        if (icon != nullptr) DestroyIcon(icon);
        if (sizes[i] != 256) continue;
        // Bottom-up pixels: the corner is the background, the middle of the tallest line is lime.
        const auto* pixels = reinterpret_cast<const DWORD*>(image.data() + sizeof(BITMAPINFOHEADER));
        // y counts from the top while rows are stored from the bottom: at(0, 0) reads index 255 *
        // 256 = 65280. The mask drops the alpha byte and leaves 0xRRGGBB.
        auto at = [&](int x, int y) { return pixels[(255 - y) * 256 + x] & 0xFFFFFF; };
        EXPECT_EQ(at(0, 0), 0x131518u);
        EXPECT_EQ(at(255, 255), 0x131518u);
        const double scale = 256 * 0.75 / 36.2;
        // scale is about 5.304, so this is 128 - 2.55 * 5.304 = 114.47, cut to column 114. The gap
        // tested below is 128 - 5.1 * 5.304 = 100.95, column 100.
        const int tallestX = static_cast<int>(128 + (34.2 - 36.75) * scale);
        EXPECT_EQ(at(tallestX, 128), 0xD1F879u);
        EXPECT_EQ(at(static_cast<int>(128 + (31.65 - 36.75) * scale), 128), 0x131518u);  // between two lines
    }
}

}  // namespace
