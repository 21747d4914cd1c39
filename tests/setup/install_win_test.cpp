// The elevated install under injected faults, its backups, and the per-user backup.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "faults_win.h"
#include "prefix_win.h"
#include "setup/failure.h"
#include "setup/install_shared_win.h"

namespace {

using repair::LocationStatus;

// The size is passed explicitly because a module contains zero bytes, at which a plain C string
// would end.
std::string bytesOf(const repair::Payload& payload) {
    return std::string(reinterpret_cast<const char*>(payload.data), payload.size);
}

class Install : public prefix::Clean {
  protected:
    // Common Files as a whole: the VST3 folder and the maker's backup folder.
    disk::Tree commonFiles() const { return disk::snapshot(prefix::commonFiles()); }

    // Reduces an install to its failure kind, with 0 for success. Other exceptions pass through
    // and fail the test.
    int installKind() {
        try {
            repair::installShared();
            return 0;
        } catch (const repair::Failure& failure) {
            return failure.kind;
        }
    }
};

// Each scenario first runs without a fault to learn how often each step occurs, then once for
// every chosen occurrence with that one failing. Every run that fails must leave Common Files as
// the scenario built it.
TEST_F(Install, EveryFailingStepLeavesTheFoldersAsTheyWere) {
    struct Scenario {
        const char* name;
        std::function<void()> build;
    };
    // The scenarios are rebuilt for every fault and compared with a single snapshot, so each must
    // produce the same files every time.
    const Scenario scenarios[] = {
        {"nothing installed", [] {}},
        {"an empty VST3 folder", [&] { disk::makeFolders(shared.root); }},
        {"the old build without Resources", [&] { buildBundle(shared, &payloads.previousModule, nullptr); }},
        {"the old build with metadata and two backups",
         [&] {
             buildBundle(shared, &payloads.previousModule, &payloads.metadata);
             disk::makeFolders(prefix::sharedBackups());
             disk::writeFile(repair::sharedBackupName(prefix::sharedBackups(), 1), std::string("one"));
             disk::writeFile(repair::sharedBackupName(prefix::sharedBackups(), 2), std::string("two"));
         }},
        {"the module without metadata", [&] { buildBundle(shared, &payloads.module, nullptr); }},
    };
    // Indexed by step, so the order must match the step numbers in `faults`. A new step without an
    // entry here would get 0, that is, success. The entry for Corrupt is not read, because that
    // step has its own check below.
    const int expectedKind[faults::StepCount] = {22, 25, 13, 25, 25, 13, 0, 24};
    int injected = 0;
    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        prefix::clearAll();
        scenario.build();
        const disk::Tree before = commonFiles();
        faults::Injector injector;
        // No step has the number -1, so nothing fails and the injector only counts.
        injector.failNext(-1, 0);
        ASSERT_EQ(installKind(), 0);
        // The numbers are taken from the clean run before the same injector is armed again for the
        // faults.
        const auto counts = injector.counts;
        const std::vector<int> readStarts = injector.readStarts;
        ASSERT_EQ(repair::classifyLocation(shared, payloads), LocationStatus::Verified);
        for (int step = 0; step < faults::StepCount; ++step) {
            std::vector<int> numbers;
            // Reads and corruptions are injected only at the positions noted in readStarts. Other
            // steps are tried at each occurrence: a count of 3 gives the numbers 1, 2 and 3, so
            // three installs.
            if (step == faults::Read || step == faults::Corrupt) {
                numbers = readStarts;
            } else {
                for (int n = 1; n <= counts[step]; ++n) numbers.push_back(n);
            }
            for (int number : numbers) {
                SCOPED_TRACE(std::string(faults::stepName(step)) + " number " + std::to_string(number));
                // The previous run may have completed the install, so the scenario is built anew
                // before the next fault is armed.
                prefix::clearAll();
                scenario.build();
                injector.failNext(step, number);
                const int kind = installKind();
                // If the fault was never reached, the run would prove nothing about it.
                ASSERT_TRUE(injector.failed);
                ++injected;
                if (step == faults::Corrupt && kind == 0) {
                    // A comparison whose answer was "different" anyway: the install is complete.
                    EXPECT_EQ(repair::classifyLocation(shared, payloads), LocationStatus::Verified);
                    continue;
                }
                if (step == faults::Corrupt) {
                    // The kind depends on which read was altered: content that already lay there
                    // may look foreign, and content just written may fail its comparison, so both
                    // kinds are accepted.
                    EXPECT_TRUE(kind == 21 || kind == 23) << kind;
                } else {
                    EXPECT_EQ(kind, expectedKind[step]);
                }
                EXPECT_EQ(disk::differences(before, commonFiles()), "");
            }
        }
    }
    RecordProperty("injected_faults", injected);
    // Guards against loops that run empty: if the counts or readStarts came back as zero, the test
    // would otherwise pass without trying a fault.
    EXPECT_GT(injected, 60);
}

TEST_F(Install, NothingInstalledCreatesTheBundleWithoutBackupFolder) {
    ASSERT_EQ(installKind(), 0);
    EXPECT_EQ(repair::classifyLocation(shared, payloads), LocationStatus::Verified);
    EXPECT_EQ(disk::readFile(shared.binary), bytesOf(payloads.module));
    EXPECT_EQ(disk::readFile(shared.metadata), bytesOf(payloads.metadata));
    // There was no old module to keep, so not even the parent of the backup folder may appear.
    EXPECT_FALSE(disk::exists(prefix::commonFiles() + L"\\MORV"));
    EXPECT_EQ(disk::snapshot(shared.root).size(), 6u);  // four folders, two files, nothing temporary
}

TEST_F(Install, TheOldModuleBecomesTheNextFreeBackup) {
    const std::wstring backups = prefix::sharedBackups();
    buildBundle(shared, &payloads.previousModule, nullptr);
    ASSERT_EQ(installKind(), 0);
    EXPECT_EQ(repair::classifyLocation(shared, payloads), LocationStatus::Verified);
    // The name is spelled out instead of built with sharedBackupName, so a change to the naming
    // shows up here.
    EXPECT_EQ(disk::readFile(backups + L"\\MORV TESK 1.0 - Before 104 - 1.bak"),
              bytesOf(payloads.previousModule));
    EXPECT_EQ(disk::snapshot(backups).size(), 1u);

    prefix::clearAll();
    buildBundle(shared, &payloads.previousModule, nullptr);
    disk::makeFolders(backups);
    disk::writeFile(repair::sharedBackupName(backups, 1), std::string("one"));
    // A folder occupies a name just as a file does: 1 is taken by a file and 2 by a folder, so the
    // old module must become number 3.
    disk::makeFolders(repair::sharedBackupName(backups, 2));
    ASSERT_EQ(installKind(), 0);
    EXPECT_EQ(disk::readFile(backups + L"\\MORV TESK 1.0 - Before 104 - 3.bak"),
              bytesOf(payloads.previousModule));
    EXPECT_EQ(disk::readFile(repair::sharedBackupName(backups, 1)), "one");
}

TEST_F(Install, AllBackupNamesTakenIs22AndChangesNothing) {
    const std::wstring backups = prefix::sharedBackups();
    buildBundle(shared, &payloads.previousModule, nullptr);
    disk::makeFolders(backups);
    // Numbers 1 to 512 are all taken, and the install must give up instead of trying 513 or
    // overwriting one of them.
    for (int n = 1; n <= 512; ++n) disk::writeFile(repair::sharedBackupName(backups, n), std::string("b"));
    const disk::Tree before = commonFiles();
    EXPECT_EQ(installKind(), 22);
    EXPECT_EQ(disk::differences(before, commonFiles()), "");
}

TEST_F(Install, AVerifiedBundleIsLeftUntouched) {
    buildBundle(shared, &payloads.module, &payloads.metadata);
    const disk::Tree before = commonFiles();
    faults::Injector injector;
    injector.failNext(-1, 0);
    EXPECT_EQ(installKind(), 0);
    // Equal snapshots alone would not reveal files rewritten with the same content. The counts
    // show that no folder was created, no file opened for writing and nothing moved.
    EXPECT_EQ(injector.counts[faults::CreateDirectory] + injector.counts[faults::CreateForWrite] +
                  injector.counts[faults::Move],
              0);
    EXPECT_EQ(disk::differences(before, commonFiles()), "");
}

TEST_F(Install, ForeignContentIs21BeforeAnyChange) {
    // The three builds are an unknown module beside the right metadata, unknown metadata beside a
    // known old module, and a file where the bundle folder belongs. One foreign part is enough,
    // even when the other is recognised.
    const std::function<void()> builds[] = {
        [&] {
            buildBundle(shared, nullptr, &payloads.metadata);
            disk::writeFile(shared.binary, std::string(5000, 'z'));
        },
        [&] {
            buildBundle(shared, &payloads.previousModule, nullptr);
            disk::makeFolders(shared.resources);
            disk::writeFile(shared.metadata, std::string(637, 'm'));
        },
        [&] {
            disk::makeFolders(shared.root);
            disk::writeFile(shared.bundle, std::string("file"));
        },
    };
    for (const auto& build : builds) {
        prefix::clearAll();
        build();
        const disk::Tree before = commonFiles();
        EXPECT_EQ(installKind(), 21);
        EXPECT_EQ(disk::differences(before, commonFiles()), "");
    }
}

// Needs two faults in one run: one after the old module has moved to the backup folder, and one in
// the attempt to move it back.
TEST_F(Install, AnOldModuleThatCannotBePutBackIs61) {
    buildBundle(shared, &payloads.previousModule, nullptr);
    faults::Injector injector;
    injector.failNext(-1, 0);
    // The module's temporary file cannot be created, and then the restore of the backup fails too.
    repair::installShared();
    // The module's file is the last one the install creates, so the total from the clean run is
    // also that file's number. If another file were created after it, this number would hit the
    // wrong one.
    const int moduleCreate = injector.counts[faults::CreateForWrite];
    prefix::clearAll();
    buildBundle(shared, &payloads.previousModule, nullptr);
    injector.failNext(faults::CreateForWrite, moduleCreate);
    // Moves 1 and 2 succeed, so the old module already lies in the backup folder when move 3
    // fails. A further move before the restore would shift this number.
    injector.alsoFail(faults::Move, 3);  // after the metadata's and the backup's moves, the restore
    try {
        repair::installShared();
        ADD_FAILURE() << "the install passed";
    } catch (const repair::Failure& failure) {
        EXPECT_EQ(failure.kind, 61);
        // The failure names the backup and not the module's usual place, because that is where the
        // old module now lies.
        EXPECT_EQ(failure.path, prefix::sharedBackups() + L"\\MORV TESK 1.0 - Before 104 - 1.bak");
    }
    EXPECT_EQ(disk::readFile(prefix::sharedBackups() + L"\\MORV TESK 1.0 - Before 104 - 1.bak"),
              bytesOf(payloads.previousModule));
    // Neither the new module nor the old one is in place, so the backup is the only copy and must
    // be intact.
    EXPECT_FALSE(disk::exists(shared.binary));
    EXPECT_FALSE(disk::exists(shared.metadata));  // written in this run, so removed again
    EXPECT_TRUE(disk::exists(shared.resources));  // created directories stay after 61
}

class UserCopy : public prefix::Clean {
  protected:
    // The per-user copy is moved aside only while the shared bundle is verified, so most tests
    // here start with this.
    void verifiedShared() { buildBundle(shared, &payloads.module, &payloads.metadata); }
};

TEST_F(UserCopy, NoPerUserBundle) {
    verifiedShared();
    EXPECT_EQ(repair::backUpUserCopy().outcome, repair::UserCopyOutcome::NoCopy);
    // With nothing to move, no backup folder may be created either.
    EXPECT_FALSE(disk::exists(prefix::localAppData() + L"\\MORV"));
}

TEST_F(UserCopy, AnOldBuildAloneIsMovedAside) {
    verifiedShared();
    buildBundle(user, &payloads.previousModule, nullptr);
    const repair::UserCopyResult result = repair::backUpUserCopy();
    ASSERT_EQ(result.outcome, repair::UserCopyOutcome::BackedUp);
    // The part of the name between this prefix and the extension is left open, so the test does
    // not depend on it.
    const std::wstring prefixText =
        prefix::localAppData() + L"\\MORV\\VST3 Backups\\MORV TESK 1.0 - Build 102 - ";
    // A search backwards from position 0 can match only at the start, so the result 0 means that
    // the path begins with the prefix.
    EXPECT_EQ(result.backupPath.rfind(prefixText, 0), 0u);
    EXPECT_EQ(result.backupPath.substr(result.backupPath.size() - 5), L".vst3");
    EXPECT_FALSE(disk::exists(user.bundle));
    EXPECT_TRUE(disk::exists(user.root));
    // The whole bundle folder was moved, so the module keeps its place below Contents.
    EXPECT_EQ(disk::readFile(result.backupPath + L"\\Contents\\x86_64-win\\MORV TESK 1.0.vst3"),
              bytesOf(payloads.previousModule));
}

TEST_F(UserCopy, AnythingElseStaysWhereItIs) {
    struct Case {
        const char* name;
        std::function<void()> build;
    };
    // Each case breaks one condition for moving the copy. In the first it is the shared bundle
    // that lacks its metadata; the per-user copy itself would qualify.
    const Case cases[] = {
        {"the shared bundle is not verified",
         [&] {
             buildBundle(shared, &payloads.module, nullptr);
             buildBundle(user, &payloads.previousModule, nullptr);
         }},
        {"a Resources folder",
         [&] {
             verifiedShared();
             buildBundle(user, &payloads.previousModule, &payloads.metadata);
         }},
        {"the current module",
         [&] {
             verifiedShared();
             buildBundle(user, &payloads.module, nullptr);
         }},
        {"an extra file beside the module",
         [&] {
             verifiedShared();
             buildBundle(user, &payloads.previousModule, nullptr);
             disk::writeFile(user.arch + L"\\notes.txt", std::string("x"));
         }},
        {"an extra file in the bundle",
         [&] {
             verifiedShared();
             buildBundle(user, &payloads.previousModule, nullptr);
             disk::writeFile(user.bundle + L"\\desktop.ini", std::string("x"));
         }},
        {"the bundle as a link",
         [&] {
             // The link leads to a bundle that would qualify if it stood in this place, so only
             // the link itself can be the reason to keep it.
             verifiedShared();
             const repair::BundleLocation elsewhere = repair::bundleLocationAt(L"C:\\morv-tests");
             buildBundle(elsewhere, &payloads.previousModule, nullptr);
             disk::makeFolders(user.root);
             ASSERT_TRUE(disk::makeUnixLink(elsewhere.bundle, user.bundle));
         }},
        {"an empty bundle",
         [&] {
             verifiedShared();
             disk::makeFolders(user.bundle);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prefix::clearAll();
        c.build();
        // Taken after the case is built, so the extra file, folder or link is part of what has to
        // stay.
        const disk::Tree before = disk::snapshot(user.root);
        EXPECT_EQ(repair::backUpUserCopy().outcome, repair::UserCopyOutcome::Kept);
        EXPECT_TRUE(disk::snapshot(user.root) == before);
    }
}

}  // namespace

namespace {

class UserCopyFaults : public prefix::Clean {};

TEST_F(UserCopyFaults, AFailedMoveIs24AndAFailedFolderIs22) {
    // Pairs a step with the kind its failure must give; these are the kinds the shared install
    // reports for the same steps.
    const std::pair<int, int> faultsAndKinds[] = {{faults::Move, 24}, {faults::CreateDirectory, 22}};
    for (const auto& [step, kind] : faultsAndKinds) {
        SCOPED_TRACE(faults::stepName(step));
        prefix::clearAll();
        buildBundle(shared, &payloads.module, &payloads.metadata);
        buildBundle(user, &payloads.previousModule, nullptr);
        const disk::Tree before = disk::snapshot(user.root);
        faults::Injector injector;
        // Fails the first occurrence, and is armed only after both bundles are built.
        injector.failNext(step, 1);
        try {
            repair::backUpUserCopy();
            ADD_FAILURE() << "the backup passed";
        } catch (const repair::Failure& failure) {
            EXPECT_EQ(failure.kind, kind);
        }
        // Whichever step fails, the per-user bundle must still be complete in its old place. The
        // comparison covers only that folder, not the backup folder.
        EXPECT_EQ(disk::differences(before, disk::snapshot(user.root)), "");
    }
}

}  // namespace
