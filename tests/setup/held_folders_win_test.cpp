// The elevated install against reused folders a standard user could change, and folders swapped
// while it works.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "prefix_win.h"
#include "setup/failure.h"
#include "setup/held_folders_win.h"
#include "setup/install_shared_win.h"
#include "setup/uninstall_win.h"

namespace {

using repair::LocationStatus;

// While alive, the folder at `userWritable` reports a grant that lets users add files.
class SecurityReport {
  public:
    explicit SecurityReport(std::wstring userWritable) {
        userWritable_ = std::move(userWritable);
        // The list is static and outlives each report, so it is emptied here; otherwise a test
        // would also see the folders asked about in an earlier one.
        asked_.clear();
        repair::folderSecurityQuery = report;
    }
    SecurityReport(const SecurityReport&) = delete;
    SecurityReport& operator=(const SecurityReport&) = delete;
    // Puts the real query back even when a failed ASSERT leaves the test early, so later tests do
    // not inherit the added grant.
    ~SecurityReport() { repair::folderSecurityQuery = repair::windowsFolderSecurity; }

    static const std::vector<std::wstring>& asked() { return asked_; }

  private:
    // Stands in for the real query but still calls it first, so the folder's true owner and access
    // list are judged too. The path is noted before that call, which means a failed query also
    // counts as asked.
    static bool report(HANDLE folder, const std::wstring& path, repair::FolderSecurity& security) {
        asked_.push_back(path);
        if (!repair::windowsFolderSecurity(folder, path, security)) return false;
        // The comparison is exact, so the path has to be spelled as the install or uninstall
        // spells it. Both flags are false: the grant belongs to a non-administrator and applies to
        // the folder itself.
        if (path == userWritable_) security.grants.push_back({false, false, 0x2u});
        return true;
    }
    // The state is static because the query is a plain function without an object. Only one report
    // may therefore be alive at a time.
    static inline std::wstring userWritable_;
    static inline std::vector<std::wstring> asked_;
};

// While alive, the folder at `path` is swapped for a link to an empty folder elsewhere as soon as
// the install has checked it.
class Swap {
  public:
    explicit Swap(std::wstring path) {
        path_ = std::move(path);
        swapped_ = false;
        refused_ = false;
        // MoveFileExW without flags does not replace an existing target, so a folder left under
        // the "-away" name would make the swap fail.
        disk::removeTree(away());
        disk::makeFolders(elsewhere);
        repair::afterFolderHeld = swap;
    }
    Swap(const Swap&) = delete;
    Swap& operator=(const Swap&) = delete;
    ~Swap() {
        // The hook is cleared before the moved folder is deleted, so nothing can start another
        // swap during the cleanup.
        repair::afterFolderHeld = nullptr;
        disk::removeTree(away());
    }

    static inline const std::wstring elsewhere = L"C:\\morv-tests\\elsewhere";
    static std::wstring away() { return path_ + L"-away"; }
    static bool swapped() { return swapped_; }
    static bool refused() { return refused_; }

  private:
    static void swap(const std::wstring& path) {
        // The hook runs for other held folders as well; only the first call for the chosen path
        // acts, and a swap or a refusal ends the matter.
        if (path != path_ || swapped_ || refused_) return;
        // Windows refuses to rename a folder held open without delete sharing; Wine does not.
        if (!MoveFileExW(path.c_str(), away().c_str(), 0)) {
            // Only a sharing violation counts as a refusal. After any other error both flags stay
            // false, and the tests stop at their check of swapped() instead of passing.
            refused_ = GetLastError() == ERROR_SHARING_VIOLATION;
            return;
        }
        // From here the old path leads to `elsewhere`, while the checked folder lives on under its
        // "-away" name.
        swapped_ = disk::makeUnixLink(elsewhere, path);
    }
    static inline std::wstring path_;
    static inline bool swapped_ = false;
    static inline bool refused_ = false;
};

class HeldFolders : public prefix::Clean {
  protected:
    disk::Tree commonFiles() const { return disk::snapshot(prefix::commonFiles()); }

    // Turns the outcome into a value: kind 0 with an empty path means the work finished without a
    // Failure. Other exceptions are not caught and fail the test.
    static repair::Failure failureOf(void (*work)()) {
        try {
            work();
            return {0, {}};
        } catch (const repair::Failure& failure) {
            return failure;
        }
    }
    repair::Failure installFailure() { return failureOf(repair::installShared); }

    // The old build with its metadata and a backup folder, so that every folder is reused.
    void everyFolderReused() {
        buildBundle(shared, &payloads.previousModule, &payloads.metadata);
        disk::makeFolders(prefix::sharedBackups());
    }

    // The order matters: one test compares this list element by element with the folders asked
    // about, so it must follow the order in which the install reaches them, the VST3 folder first
    // and the backup folder last.
    std::vector<std::wstring> reusedFolders() const {
        return {shared.root,     shared.bundle, shared.contents, shared.arch, shared.resources,
                prefix::commonFiles() + L"\\MORV", prefix::sharedBackups()};
    }
};

TEST_F(HeldFolders, AUserWritableReusedFolderIs21WithItsPathAndNothingWritten) {
    for (const std::wstring& folder : reusedFolders()) {
        SCOPED_TRACE(std::string(folder.begin(), folder.end()));
        // Each folder gets a fresh set of folders, so the result for one cannot depend on what the
        // run for the previous one left.
        prefix::clearAll();
        everyFolderReused();
        const disk::Tree before = commonFiles();
        const SecurityReport report(folder);
        const repair::Failure failure = installFailure();
        EXPECT_EQ(failure.kind, 21);
        // The path must be the folder with the added grant, not its parent or the bundle, which
        // shows that the check is made per folder.
        EXPECT_EQ(failure.path, folder);
        EXPECT_EQ(disk::differences(before, commonFiles()), "");
    }
}

TEST_F(HeldFolders, FoldersCreatedInThisRunAreNotAskedAbout) {
    // The grant is set for a folder that this run has to create. Had the install asked about it,
    // the result would be 21 instead of 0.
    const SecurityReport report(shared.root);
    ASSERT_EQ(installFailure().kind, 0);
    EXPECT_EQ(repair::classifyLocation(shared, payloads), LocationStatus::Verified);
    EXPECT_TRUE(SecurityReport::asked().empty());
}

TEST_F(HeldFolders, EveryReusedFolderIsAskedAboutAndTheDefaultsPass) {
    everyFolderReused();
    // The empty path matches no folder, so the report only records the questions and adds no
    // grant.
    const SecurityReport report(L"");
    ASSERT_EQ(installFailure().kind, 0);
    EXPECT_EQ(repair::classifyLocation(shared, payloads), LocationStatus::Verified);
    EXPECT_EQ(SecurityReport::asked(), reusedFolders());
}

TEST_F(HeldFolders, AFolderSwappedAfterItsCheckIsRefusedAndNothingOutsideChanges) {
    struct Case {
        const char* name;
        std::function<void()> build;
        std::wstring swapped;
    };
    const Case cases[] = {
        {"a new install, the VST3 folder", [] {}, shared.root},
        {"a new install, x86_64-win", [] {}, shared.arch},
        {"an update, the bundle", [&] { everyFolderReused(); }, shared.bundle},
        {"an update, Resources", [&] { everyFolderReused(); }, shared.resources},
        {"an update, the backup folder", [&] { everyFolderReused(); }, prefix::sharedBackups()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prefix::clearAll();
        c.build();
        disk::makeFolders(c.swapped);  // so that the moved folder can be compared with its former self
        // Taken before the swap is armed. Snapshot paths are relative to the folder, so this tree
        // can later be compared with the one under the "-away" name.
        const disk::Tree before = disk::snapshot(c.swapped);
        const Swap swap(c.swapped);
        const repair::Failure failure = installFailure();
        if (Swap::refused()) {
            // Windows: the hold itself stopped the swap, and the install went on in the right folder.
            EXPECT_EQ(failure.kind, 0);
            EXPECT_EQ(repair::classifyLocation(shared, payloads), LocationStatus::Verified);
        } else {
            // Proves that the hook ran and the link was made; without this, an install that never
            // held the folder could not be told from one that noticed the swap.
            ASSERT_TRUE(Swap::swapped());
            EXPECT_EQ(failure.kind, 21);
            EXPECT_EQ(failure.path, c.swapped);
            EXPECT_EQ(disk::differences(before, disk::snapshot(Swap::away())), "");
        }
        // Holds for both outcomes: whether the swap was refused or noticed, nothing was written
        // through the link.
        EXPECT_TRUE(disk::snapshot(Swap::elsewhere).empty());
    }
}

}  // namespace

namespace {

class HeldFoldersUninstall : public HeldFolders {
  protected:
    // The current module with its metadata is the state the uninstall accepts; the tests below
    // start from it and change one thing.
    void installed() { buildBundle(shared, &payloads.module, &payloads.metadata); }
};

TEST_F(HeldFoldersUninstall, AUserWritableFolderIs21AndNothingIsRemoved) {
    for (const std::wstring* folder :
         {&shared.root, &shared.bundle, &shared.contents, &shared.arch, &shared.resources}) {
        SCOPED_TRACE(std::string(folder->begin(), folder->end()));
        prefix::clearAll();
        installed();
        const disk::Tree before = commonFiles();
        const SecurityReport report(*folder);
        // The added grant is the only difference from an uninstall that succeeds, so it alone must
        // cause the 21.
        const repair::Failure failure = failureOf(repair::uninstallShared);
        EXPECT_EQ(failure.kind, 21);
        EXPECT_EQ(failure.path, *folder);
        EXPECT_EQ(disk::differences(before, commonFiles()), "");
    }
}

TEST_F(HeldFoldersUninstall, AFolderSwappedAfterItsCheckIsRefusedAndNothingIsRemoved) {
    for (const std::wstring* folder : {&shared.root, &shared.bundle, &shared.arch, &shared.resources}) {
        SCOPED_TRACE(std::string(folder->begin(), folder->end()));
        prefix::clearAll();
        installed();
        const disk::Tree before = disk::snapshot(*folder);
        // The constructor creates `elsewhere`, so it has to run before the copy below fills that
        // folder. The swap itself waits until the uninstall holds the folder.
        const Swap swap(*folder);
        // The swapped-in folder holds the same files, so that only the folder's identity tells.
        for (const auto& [path, content] : before) {
            // A snapshot maps each relative path to its content, with "<dir>" marking a folder, so
            // appending the path to `elsewhere` rebuilds the same tree there.
            if (content == "<dir>")
                disk::makeFolders(Swap::elsewhere + path);
            else
                disk::writeFile(Swap::elsewhere + path, content);
        }
        // The copy is not empty, so it needs its own snapshot to show that the uninstall deleted
        // nothing through the link.
        const disk::Tree decoyBefore = disk::snapshot(Swap::elsewhere);
        const repair::Failure failure = failureOf(repair::uninstallShared);
        if (Swap::refused()) {
            // The folder stayed in place, so the uninstall had no reason to stop and must succeed.
            EXPECT_EQ(failure.kind, 0);
        } else {
            ASSERT_TRUE(Swap::swapped());
            EXPECT_EQ(failure.kind, 21);
            EXPECT_EQ(failure.path, *folder);
            EXPECT_EQ(disk::differences(before, disk::snapshot(Swap::away())), "");
            EXPECT_EQ(disk::differences(decoyBefore, disk::snapshot(Swap::elsewhere)), "");
        }
    }
}

TEST_F(HeldFoldersUninstall, ABundleWithAnythingElseIs21AndStaysWhole) {
    struct Case {
        const char* name;
        std::function<void()> build;
    };
    // The bundle must match exactly: the first three cases add an entry, the fourth takes one away
    // and the last replaces the module's content.
    const Case cases[] = {
        {"a preset beside the module", [&] { disk::writeFile(shared.arch + L"\\preset.fxp", std::string("p")); }},
        {"a file in Contents", [&] { disk::writeFile(shared.contents + L"\\Info.plist", std::string("i")); }},
        {"a third folder in Contents", [&] { disk::makeFolders(shared.contents + L"\\x86-win"); }},
        {"no scan metadata", [&] { DeleteFileW(shared.metadata.c_str()); }},
        {"another module", [&] { disk::writeFile(shared.binary, std::string(5000, 'z')); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prefix::clearAll();
        installed();
        // Runs after the complete bundle is built, since the cases change or delete parts of it,
        // and before the snapshot, so that the change belongs to the expected state.
        c.build();
        const disk::Tree before = commonFiles();
        const repair::Failure failure = failureOf(repair::uninstallShared);
        EXPECT_EQ(failure.kind, 21);
        // Reported for the bundle as a whole, whichever entry inside it is wrong.
        EXPECT_EQ(failure.path, shared.bundle);
        EXPECT_EQ(disk::differences(before, commonFiles()), "");
    }
}

TEST_F(HeldFoldersUninstall, TheVerifiedBundleGoesAndTheVst3FolderStays) {
    installed();
    EXPECT_EQ(failureOf(repair::uninstallShared).kind, 0);
    EXPECT_FALSE(disk::exists(shared.bundle));
    // The empty snapshot also rules out a renamed or temporary leftover beside the bundle's former
    // place.
    EXPECT_TRUE(disk::snapshot(shared.root).empty());
}

}  // namespace
