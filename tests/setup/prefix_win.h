// The known folders of the test prefix as the setup sees them, emptied around each test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "disk_win.h"
#include "setup/file_checks_win.h"

namespace prefix {

inline std::wstring commonFiles() {
    return repair::knownFolder(FOLDERID_ProgramFilesCommon);
}

inline std::wstring sharedBackups() {
    return commonFiles() + L"\\MORV\\VST3 Backups";
}

inline std::wstring localAppData() {
    return repair::knownFolder(FOLDERID_LocalAppData);
}

inline void clearAll() {
    disk::removeTree(commonFiles() + L"\\VST3");
    disk::removeTree(commonFiles() + L"\\MORV");
    disk::removeTree(localAppData() + L"\\Programs\\Common\\VST3");
    disk::removeTree(localAppData() + L"\\MORV");
    disk::removeTree(L"C:\\morv-tests");
}

// Every test starts and ends with no VST3 folders and no backups.
class Clean : public ::testing::Test {
  protected:
    void SetUp() override {
        clearAll();
        payloads = repair::loadPayloadSet();
        shared = repair::sharedLocation();
        user = repair::userLocation();
    }
    void TearDown() override { clearAll(); }

    // Builds a complete bundle with these module and metadata bytes (a null payload leaves it out).
    static void buildBundle(const repair::BundleLocation& at, const repair::Payload* module,
                            const repair::Payload* metadata) {
        disk::makeFolders(at.arch);
        if (module != nullptr) disk::writeFile(at.binary, *module);
        if (metadata != nullptr) {
            disk::makeFolders(at.resources);
            disk::writeFile(at.metadata, *metadata);
        }
    }

    repair::PayloadSet payloads;
    repair::BundleLocation shared;
    repair::BundleLocation user;
};

}  // namespace prefix
