// Classifying bundle locations built on disk, and the file operations the install uses.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "faults_win.h"
#include "prefix_win.h"
#include "setup/failure.h"
#include "setup/scan_status_win.h"

namespace {

using repair::LocationStatus;

// The length is given explicitly, so zero bytes inside a module survive instead of ending the
// string.
std::string bytesOf(const repair::Payload& payload) {
    return std::string(reinterpret_cast<const char*>(payload.data), payload.size);
}

// Clean has already emptied the prefix, loaded the payloads and resolved the shared and user
// locations, so a test here starts from bare folders.
class Locations : public prefix::Clean {
  protected:
    repair::Payload module() const { return payloads.module; }

    // A folder outside every VST3 folder holding a verified bundle, for links to point at.
    std::wstring linkTarget(const std::wstring& name, bool withBundle) {
        // Everything lies below C:\morv-tests because clearAll removes that folder, so link
        // targets vanish between table rows too.
        const std::wstring folder = L"C:\\morv-tests\\" + name;
        disk::makeFolders(folder);
        // The folder plays the part of a VST3 folder: the bundle is built below it, and callers
        // pick the level they want to link to with bundleLocationAt.
        if (withBundle) buildBundle(repair::bundleLocationAt(folder), &payloads.module, &payloads.metadata);
        return folder;
    }
    // The name at the link's place must still be free. The ASSERTs leave only this helper, so
    // after a failed link the calling case still goes on to its classification.
    void link(const std::wstring& target, const std::wstring& at) {
        disk::makeFolders(repair::parentOf(at));
        ASSERT_TRUE(disk::makeUnixLink(target, at));
        // Checked here so that a Foreign result later on comes from a real link and not from a
        // plain folder that was made instead.
        ASSERT_EQ(repair::pathKind(at), repair::PathKind::Link);
    }
};

TEST_F(Locations, ClassificationTable) {
    const std::string foreignMetadata = std::string(700, 'x');
    std::string longerModule = bytesOf(payloads.module) + '\0';
    // The build step is stored as a function and runs later, after the prefix was emptied for its
    // row; building while the table is filled would mix all rows on one disk.
    struct Case {
        const char* name;
        std::function<void()> build;
        LocationStatus expected;
    };
    // The rows pin down one rule: no bundle is Absent, a bundle with nothing wrong but a part
    // missing is Incomplete, and a part of the wrong kind or with wrong bytes is Foreign, even if
    // other parts are missing. The previous module counts as OldBuild with or without the right
    // metadata, but foreign metadata beside it still makes the bundle Foreign.
    const Case cases[] = {
        {"no VST3 folder", [] {}, LocationStatus::Absent},
        {"an empty VST3 folder", [&] { disk::makeFolders(shared.root); }, LocationStatus::Absent},
        {"an empty Contents", [&] { disk::makeFolders(shared.contents); }, LocationStatus::Incomplete},
        {"an empty bundle", [&] { disk::makeFolders(shared.bundle); }, LocationStatus::Incomplete},
        {"the module without metadata", [&] { buildBundle(shared, &payloads.module, nullptr); },
         LocationStatus::Incomplete},
        {"the metadata without module", [&] { buildBundle(shared, nullptr, &payloads.metadata); },
         LocationStatus::Incomplete},
        {"module and metadata", [&] { buildBundle(shared, &payloads.module, &payloads.metadata); },
         LocationStatus::Verified},
        {"the old build without Resources", [&] { buildBundle(shared, &payloads.previousModule, nullptr); },
         LocationStatus::OldBuild},
        {"the old build with its metadata",
         [&] { buildBundle(shared, &payloads.previousModule, &payloads.metadata); },
         LocationStatus::OldBuild},
        {"the old build with foreign metadata",
         [&] {
             // With null metadata buildBundle makes no Resources folder, so the folder has to be
             // made before the foreign file can be written into it.
             buildBundle(shared, &payloads.previousModule, nullptr);
             disk::makeFolders(shared.resources);
             disk::writeFile(shared.metadata, foreignMetadata);
         },
         LocationStatus::Foreign},
        {"the current module with foreign metadata",
         [&] {
             // A correct module does not outweigh wrong metadata.
             buildBundle(shared, &payloads.module, nullptr);
             disk::makeFolders(shared.resources);
             disk::writeFile(shared.metadata, foreignMetadata);
         },
         LocationStatus::Foreign},
        {"the metadata one byte shorter",
         [&] {
             buildBundle(shared, &payloads.module, nullptr);
             disk::makeFolders(shared.resources);
             // Dropping the first byte leaves size - 1 bytes, with all the rest shifted by one
             // place.
             disk::writeFile(shared.metadata, bytesOf(payloads.metadata).substr(1));
         },
         LocationStatus::Foreign},
        {"a module of a third build",
         [&] {
             // Even with a null module buildBundle makes the x86_64-win folder, which the changed
             // module is then written into.
             buildBundle(shared, nullptr, &payloads.metadata);
             std::string third = bytesOf(payloads.module);
             // Flipping one bit in the middle keeps the size equal to the payload's, so the
             // classification has to notice the difference in the bytes.
             third[third.size() / 2] ^= 0x10;
             disk::writeFile(shared.binary, third);
         },
         LocationStatus::Foreign},
        {"a file as the bundle",
         [&] {
             // Just the parent is made, which leaves the bundle's name free for a file. Its
             // content is the right module, so the path kind alone makes it Foreign.
             disk::makeFolders(shared.root);
             disk::writeFile(shared.bundle, bytesOf(payloads.module));
         },
         LocationStatus::Foreign},
        {"a file as the VST3 folder",
         [&] {
             // The parent of the VST3 folder is made sure of first; the VST3 folder itself must
             // not exist, or the file could not take its name.
             disk::makeFolders(repair::parentOf(shared.root));
             disk::writeFile(shared.root, std::string("x"));
         },
         LocationStatus::Foreign},
        {"a file as Contents",
         [&] {
             disk::makeFolders(shared.bundle);
             disk::writeFile(shared.contents, std::string("x"));
         },
         LocationStatus::Foreign},
        {"a file as x86_64-win",
         [&] {
             disk::makeFolders(shared.contents);
             disk::writeFile(shared.arch, std::string("x"));
         },
         LocationStatus::Foreign},
        {"a file as Resources",
         [&] {
             // Resources is still missing after this call, so a file can take its name in the next
             // step.
             buildBundle(shared, &payloads.module, nullptr);
             disk::writeFile(shared.resources, std::string("x"));
         },
         LocationStatus::Foreign},
        {"a folder as the module",
         [&] {
             // This makes a folder with the module's file name, along with its parents. The
             // metadata below is correct, so the module's path is the one thing wrong.
             disk::makeFolders(shared.binary);
             disk::makeFolders(shared.resources);
             disk::writeFile(shared.metadata, payloads.metadata);
         },
         LocationStatus::Foreign},
        {"a folder as the metadata",
         [&] {
             // The module is correct here, which leaves the folder in place of the metadata file
             // as the sole reason for Foreign.
             buildBundle(shared, &payloads.module, nullptr);
             disk::makeFolders(shared.metadata);
         },
         LocationStatus::Foreign},
        {"the bundle as a link", [&] { link(linkTarget(L"bundle", false), shared.bundle); },
         LocationStatus::Foreign},
        {"the VST3 folder as a link", [&] { link(linkTarget(L"root", true), shared.root); },
         LocationStatus::Foreign},
        {"Contents as a link",
         [&] {
             disk::makeFolders(shared.bundle);
             // The target is the Contents of a complete bundle. Anyone following the link would
             // find matching files, so Foreign shows that the link itself decides.
             link(repair::bundleLocationAt(linkTarget(L"contents", true)).contents, shared.contents);
         },
         LocationStatus::Foreign},
        {"x86_64-win as a link",
         [&] {
             // Built by hand because buildBundle would create x86_64-win as a real folder and
             // occupy the link's name.
             disk::makeFolders(shared.resources);
             disk::writeFile(shared.metadata, payloads.metadata);
             link(repair::bundleLocationAt(linkTarget(L"arch", true)).arch, shared.arch);
         },
         LocationStatus::Foreign},
        {"Resources as a link",
         [&] {
             // The module stays a real file and Resources is not created, so the link can take
             // that name.
             buildBundle(shared, &payloads.module, nullptr);
             link(repair::bundleLocationAt(linkTarget(L"resources", true)).resources, shared.resources);
         },
         LocationStatus::Foreign},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row needs an empty disk: a file left at the VST3 folder, for example, would stop
        // the next row from making its folders.
        prefix::clearAll();
        c.build();
        EXPECT_EQ(repair::classifyLocation(shared, payloads), c.expected);
    }
}

// The module file is one byte longer than the payload, so its size alone rules it out. The
// injector is used for its counts: files are opened, but no read takes place.
TEST_F(Locations, ALongerModuleIsNotReadAtAll) {
    buildBundle(shared, nullptr, &payloads.metadata);
    disk::writeFile(shared.binary, bytesOf(payloads.module) + 'x');
    faults::Injector injector;
    injector.failNext(-1, 0);
    // The metadata is correct, so the verdict rests on the module.
    EXPECT_EQ(repair::classifyLocation(shared, payloads), LocationStatus::Foreign);
    EXPECT_EQ(injector.counts[faults::Read], 0);
    EXPECT_EQ(injector.counts[faults::CreateForRead], 2);  // once for each module payload
}

TEST_F(Locations, AModuleHeldWithoutReadSharingIsUnreadable) {
    buildBundle(shared, &payloads.module, &payloads.metadata);
    // Share mode 0 makes every other attempt to open the file fail for as long as this handle is
    // open.
    HANDLE held = CreateFileW(shared.binary.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    try {
        // A module that cannot be opened must end in an exception. A returned status, even
        // Foreign, would claim knowledge of bytes nobody has read.
        repair::classifyLocation(shared, payloads);
        ADD_FAILURE() << "classified a module held open exclusively";
    } catch (const repair::Failure& failure) {
        EXPECT_EQ(failure.kind, 13);
        EXPECT_EQ(failure.path, shared.binary);
    }
    // Closed before the second part, which needs to open the same file again.
    CloseHandle(held);
    // Readers that share reading do not disturb the comparison.
    held =
        CreateFileW(shared.binary.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // This works only if the classification shares reading as well, since the held handle already
    // has read access.
    EXPECT_EQ(repair::classifyLocation(shared, payloads), LocationStatus::Verified);
    // An open handle without delete sharing would keep TearDown from removing the bundle.
    CloseHandle(held);
}

TEST_F(Locations, SameAsPayloadComparesEveryChunk) {
    disk::makeFolders(L"C:\\morv-tests");
    const std::wstring path = L"C:\\morv-tests\\module";
    std::string copy = bytesOf(payloads.module);
    disk::writeFile(path, copy);
    EXPECT_TRUE(repair::sameAsPayload(path, payloads.module));
    // The offsets cover the first byte, both sides of the 16 KiB boundary (16383 is the last byte
    // before 16384) and the last byte. A comparison that skipped a chunk or stopped early would
    // miss at least one of them. The module must be longer than 16384 bytes for these indexes to
    // be valid.
    for (std::size_t offset : {std::size_t{0}, std::size_t{16383}, std::size_t{16384}, copy.size() - 1}) {
        std::string changed = copy;
        // Each round starts from a new copy, so exactly one bit differs and the size stays the
        // same.
        changed[offset] ^= 0x01;
        disk::writeFile(path, changed);
        EXPECT_FALSE(repair::sameAsPayload(path, payloads.module)) << offset;
    }
    try {
        // A missing file throws instead of returning false, which keeps "different" apart from
        // "could not be read".
        repair::sameAsPayload(L"C:\\morv-tests\\missing", payloads.module);
        ADD_FAILURE() << "compared a missing file";
    } catch (const repair::Failure& failure) {
        EXPECT_EQ(failure.kind, 13);
    }
}

TEST_F(Locations, PathKinds) {
    disk::makeFolders(L"C:\\morv-tests\\folder");
    disk::writeFile(L"C:\\morv-tests\\file", std::string("x"));
    EXPECT_EQ(repair::pathKind(L"C:\\morv-tests\\folder"), repair::PathKind::Directory);
    EXPECT_EQ(repair::pathKind(L"C:\\morv-tests\\file"), repair::PathKind::File);
    EXPECT_EQ(repair::pathKind(L"C:\\morv-tests\\none"), repair::PathKind::Missing);
    // Windows reports a missing parent with another error than a missing last part; both have to
    // come out as Missing.
    EXPECT_EQ(repair::pathKind(L"C:\\morv-tests\\none\\deeper"), repair::PathKind::Missing);
    ASSERT_TRUE(disk::makeUnixLink(L"C:\\morv-tests\\folder", L"C:\\morv-tests\\link"));
    // The link leads to an existing folder but is reported as Link, so the check looks at the path
    // itself and not at its target.
    EXPECT_EQ(repair::pathKind(L"C:\\morv-tests\\link"), repair::PathKind::Link);
    try {
        // Windows forbids control characters in names, so the query fails with an error other than
        // "not found". The escape ends before the n, which is no hex digit.
        repair::pathKind(L"C:\\morv-tests\\bad\x01name");
        ADD_FAILURE() << "an invalid name was not an error";
    } catch (const repair::Failure& failure) {
        EXPECT_EQ(failure.kind, 12);
        EXPECT_EQ(failure.path, L"C:\\morv-tests\\bad\x01name");
    }
}

TEST_F(Locations, WriteIfMissingKeepsACorrectFileAndRefusesAnother) {
    disk::makeFolders(shared.resources);
    std::vector<std::wstring> written;
    repair::writeIfMissing(shared.metadata, payloads.metadata, written);
    // The list records what this call really wrote, and the path is added because the file was
    // missing.
    EXPECT_EQ(written, std::vector<std::wstring>{shared.metadata});
    EXPECT_EQ(disk::readFile(shared.metadata), bytesOf(payloads.metadata));
    // One entry means that no temporary part file is left beside the finished one.
    EXPECT_EQ(disk::snapshot(shared.resources).size(), 1u);

    {
        faults::Injector injector;
        injector.failNext(-1, 0);
        // Emptied so that the check below proves the second call added nothing.
        written.clear();
        repair::writeIfMissing(shared.metadata, payloads.metadata, written);
        EXPECT_TRUE(written.empty());
        // The file already holds the right bytes, so neither a part file is created nor a move
        // attempted.
        EXPECT_EQ(injector.counts[faults::CreateForWrite], 0);
        EXPECT_EQ(injector.counts[faults::Move], 0);
    }

    const std::string other(637, 'o');
    disk::writeFile(shared.metadata, other);
    try {
        repair::writeIfMissing(shared.metadata, payloads.metadata, written);
        ADD_FAILURE() << "accepted a different file";
    } catch (const repair::Failure& failure) {
        EXPECT_EQ(failure.kind, 23);
        EXPECT_EQ(failure.path, shared.metadata);
    }
    // A refused file must not be listed as written, and its content has to stay as it was.
    EXPECT_TRUE(written.empty());
    EXPECT_EQ(disk::readFile(shared.metadata), other);

    // The file must go first so that a folder can take the same name.
    disk::removeTree(shared.metadata);
    disk::makeFolders(shared.metadata);
    try {
        repair::writeIfMissing(shared.metadata, payloads.metadata, written);
        ADD_FAILURE() << "accepted a folder";
    } catch (const repair::Failure& failure) {
        EXPECT_EQ(failure.kind, 23);
    }
}

// The leftover has the shape of a part file name. The write has to finish under a name of its own
// and leave the older file alone.
TEST_F(Locations, ALeftoverPartFileIsNeitherReusedNorRemoved) {
    disk::makeFolders(shared.resources);
    const std::wstring leftover = shared.metadata + L".part-1000-4";
    disk::writeFile(leftover, std::string("half"));
    repair::writeAtomically(shared.metadata, payloads.metadata);
    const disk::Tree tree = disk::snapshot(shared.resources);
    // Two entries are the finished file and the leftover; the part file of this write is gone.
    ASSERT_EQ(tree.size(), 2u);
    EXPECT_EQ(tree.at(L"\\moduleinfo.json"), bytesOf(payloads.metadata));
    EXPECT_EQ(tree.at(L"\\moduleinfo.json.part-1000-4"), "half");
}

TEST_F(Locations, WriteAtomicallyNeverReplaces) {
    disk::makeFolders(shared.resources);
    disk::writeFile(shared.metadata, std::string("mine"));
    try {
        repair::writeAtomically(shared.metadata, payloads.metadata);
        ADD_FAILURE() << "replaced an existing file";
    } catch (const repair::Failure& failure) {
        // The bytes go to a part file first and the move onto the existing name is what fails, so
        // the failure names the part file. The test compares just the beginning of that name.
        EXPECT_EQ(failure.kind, 24);
        EXPECT_NE(failure.path.find(shared.metadata + L".part-"), std::wstring::npos);
    }
    const disk::Tree tree = disk::snapshot(shared.resources);
    // The part file is cleaned up after the failed move, and the existing file keeps its content.
    ASSERT_EQ(tree.size(), 1u);
    EXPECT_EQ(tree.begin()->second, "mine");
}

TEST_F(Locations, EnsureDirectory) {
    std::vector<std::wstring> created;
    disk::makeFolders(L"C:\\morv-tests");
    repair::ensureDirectory(L"C:\\morv-tests\\new", created);
    // The second call finds the folder and accepts it without listing it again, so the list holds
    // just what was newly made.
    repair::ensureDirectory(L"C:\\morv-tests\\new", created);
    EXPECT_EQ(created, std::vector<std::wstring>{L"C:\\morv-tests\\new"});
    disk::writeFile(L"C:\\morv-tests\\file", std::string("x"));
    // One path is taken by a file, the other lacks its parent. The second shows that a single
    // level is created and parents are not filled in.
    for (const wchar_t* path : {L"C:\\morv-tests\\file", L"C:\\morv-tests\\none\\deeper"}) {
        try {
            repair::ensureDirectory(path, created);
            ADD_FAILURE() << "accepted " << testing::PrintToString(path);
        } catch (const repair::Failure& failure) {
            EXPECT_EQ(failure.kind, 22);
            EXPECT_EQ(failure.path, path);
        }
    }
    EXPECT_EQ(created.size(), 1u);
}

TEST_F(Locations, HoldsOnly) {
    const std::wstring folder = L"C:\\morv-tests\\holds";
    EXPECT_FALSE(repair::holdsOnly(folder, L"Contents"));  // missing
    disk::makeFolders(folder);
    EXPECT_FALSE(repair::holdsOnly(folder, L"Contents"));  // empty
    // Windows names ignore case, so CONTENTS has to count as Contents, while the shorter name
    // Content below must not match.
    disk::makeFolders(folder + L"\\CONTENTS");
    EXPECT_TRUE(repair::holdsOnly(folder, L"Contents"));
    EXPECT_FALSE(repair::holdsOnly(folder, L"Content"));
    disk::writeFile(folder + L"\\extra.txt", std::string("x"));
    EXPECT_FALSE(repair::holdsOnly(folder, L"Contents"));
    // The folder is rebuilt empty so that the link is its sole entry; extra.txt alone would
    // already give false.
    disk::removeTree(folder);
    disk::makeFolders(folder);
    disk::makeFolders(L"C:\\morv-tests\\elsewhere");
    ASSERT_TRUE(disk::makeUnixLink(L"C:\\morv-tests\\elsewhere", folder + L"\\Contents"));
    // The name fits and nothing else is there, so the refusal is due to the link.
    EXPECT_FALSE(repair::holdsOnly(folder, L"Contents"));
    disk::removeTree(folder);
    disk::makeFolders(folder);
    disk::writeFile(folder + L"\\MORV TESK 1.0.vst3", std::string("x"));
    // A plain file counts as well as a folder, and the case may differ in the name and in the
    // extension.
    EXPECT_TRUE(repair::holdsOnly(folder, L"morv tesk 1.0.VST3"));
}

// The known-folder service reporting odd texts through the seam.
std::wstring reported;
// Kept outside the fakes because the seam takes a plain function, which cannot capture a test's
// variables.
HRESULT reportedResult = S_OK;
// The text comes from CoTaskMemAlloc, as with the real service, whose callers release it with
// CoTaskMemFree. It is filled in even for a failing result, so the E_FAIL row shows that the
// result counts and not the text.
HRESULT fakeKnownFolder(REFKNOWNFOLDERID, DWORD, HANDLE, PWSTR* path) {
    *path = static_cast<PWSTR>(CoTaskMemAlloc((reported.size() + 1) * sizeof(wchar_t)));
    // One more than the length copies the terminating null; an empty text still needs that one
    // character.
    std::copy(reported.c_str(), reported.c_str() + reported.size() + 1, *path);
    return reportedResult;
}
// Claims success without giving a text, which must be treated as a failure too.
HRESULT nullKnownFolder(REFKNOWNFOLDERID, DWORD, HANDLE, PWSTR* path) {
    *path = nullptr;
    return S_OK;
}

TEST(KnownFolder, TrailingBackslashesGoAndBackslashesOnlyFail) {
    EXPECT_EQ(repair::knownFolder(FOLDERID_ProgramFilesCommon), L"C:\\Program Files\\Common Files");
    EXPECT_EQ(repair::sharedLocation().root, L"C:\\Program Files\\Common Files\\VST3");
    // The local folder depends on the user, so the root is compared relative to it. These first
    // checks still use the real service.
    const std::wstring local = repair::knownFolder(FOLDERID_LocalAppData);
    EXPECT_EQ(repair::userLocation().root, local + L"\\Programs\\Common\\VST3");

    struct Case {
        const wchar_t* text;
        HRESULT result;
        const wchar_t* expected;  // null: failure 10
    };
    const Case cases[] = {
        {L"D:\\Shared\\", S_OK, L"D:\\Shared"},
        {L"D:\\Shared\\\\\\", S_OK, L"D:\\Shared"},
        {L"D:\\Shared", S_OK, L"D:\\Shared"},
        {L"\\", S_OK, nullptr},
        {L"\\\\\\", S_OK, nullptr},
        {L"", S_OK, nullptr},
        {L"D:\\Shared", E_FAIL, nullptr},
    };
    repair::knownFolderQuery = fakeKnownFolder;
    for (const Case& c : cases) {
        reported = c.text;
        reportedResult = c.result;
        try {
            const std::wstring folder = repair::knownFolder(FOLDERID_ProgramFilesCommon);
            // Getting this far in a row that expects failure 10 is itself an error; the guard
            // below then avoids comparing with a null text.
            EXPECT_NE(c.expected, nullptr) << testing::PrintToString(c.text);
            if (c.expected != nullptr) {
                EXPECT_EQ(folder, c.expected);
            }
        } catch (const repair::Failure& failure) {
            EXPECT_EQ(c.expected, nullptr) << testing::PrintToString(c.text);
            EXPECT_EQ(failure.kind, 10);
            EXPECT_TRUE(failure.path.empty());
        }
    }
    // A trailing backslash from the service must not turn into a double one in the paths built
    // from it.
    reported = L"D:\\Shared\\";
    reportedResult = S_OK;
    EXPECT_EQ(repair::sharedLocation().binary,
              L"D:\\Shared\\VST3\\MORV TESK 1.0.vst3\\Contents\\x86_64-win\\MORV TESK 1.0.vst3");
    repair::knownFolderQuery = nullKnownFolder;
    try {
        repair::userLocation();
        ADD_FAILURE() << "resolved a folder without text";
    } catch (const repair::Failure& failure) {
        EXPECT_EQ(failure.kind, 10);
    }
    // The pointer is shared by the whole process. Left on a fake, it would send the other tests'
    // set-up and clearing to the wrong folders.
    repair::knownFolderQuery = SHGetKnownFolderPath;
}

TEST_F(Locations, ScanStatusLines) {
    // Each call scans again, so the same lambda shows the state after every change on disk.
    const auto linesOf = [] { return repair::scanStatus().lines; };
    const std::wstring header = repair::scanHeaderLine;
    // The destination is the shared bundle in every state below, whatever is found in the user
    // location.
    const std::wstring destination = L"Destination   " + shared.bundle;
    EXPECT_EQ(repair::scanStatus().sharedRoot, shared.root);
    EXPECT_EQ(linesOf(), (std::vector<std::wstring>{header, L"Shared copy   absent", L"User copy   absent",
                                                    destination}));

    buildBundle(shared, &payloads.module, &payloads.metadata);
    buildBundle(user, &payloads.previousModule, nullptr);
    EXPECT_EQ(linesOf(),
              (std::vector<std::wstring>{header, L"Shared copy   binary and scan metadata verified",
                                         L"User copy   matching MORV instrument found", destination}));

    disk::removeTree(user.bundle);
    // The module alone is enough for the user copy to count as matching, while the shared copy
    // without its metadata is reported as incomplete.
    buildBundle(user, &payloads.module, nullptr);
    disk::removeTree(shared.metadata);
    EXPECT_EQ(linesOf(),
              (std::vector<std::wstring>{header, L"Shared copy   incomplete or missing the scan metadata",
                                         L"User copy   matching MORV instrument found", destination}));

    disk::removeTree(user.bundle);
    buildBundle(user, nullptr, &payloads.metadata);
    // Replaces the shared module with other bytes, so the shared line changes from incomplete to
    // another file.
    disk::writeFile(shared.binary, std::string(1000, 'f'));
    EXPECT_EQ(linesOf(), (std::vector<std::wstring>{
                             header, L"Shared copy   another file or version is present",
                             L"User copy   incomplete or missing the scan metadata", destination}));

    disk::removeTree(user.bundle);
    buildBundle(user, &payloads.module, nullptr);
    HANDLE held = CreateFileW(user.binary.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    // Index 2 is the user line, after the header and the shared line. An unreadable user module
    // becomes a text and the scan goes on.
    EXPECT_EQ(linesOf()[2],
              L"User copy   Could not check this location. No automatic changes if unreadable.");
    CloseHandle(held);

    // The same lock on the shared module ends the scan with failure 13 instead, so the user handle
    // had to be closed first to keep the two cases apart.
    held = CreateFileW(shared.binary.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    try {
        repair::scanStatus();
        ADD_FAILURE() << "an unreadable shared module did not stop the scan";
    } catch (const repair::Failure& failure) {
        EXPECT_EQ(failure.kind, 13);
    }
    // Released before TearDown, which could not remove a file held this way.
    CloseHandle(held);
}

}  // namespace
