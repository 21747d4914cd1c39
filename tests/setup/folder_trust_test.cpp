// Which owners and access lists leave a reused folder to administrators alone.
#include <gtest/gtest.h>

#include "setup/folder_trust.h"

namespace {

using repair::AccessGrant;
using repair::FolderSecurity;

// These bits overlap: fullControl contains addFile, addFolder, deleteChild and writeAccessList,
// while readAndExecute contains none of them (its low byte 0xA9 has neither 0x2, 0x4 nor 0x40).
constexpr std::uint32_t fullControl = 0x001F01FFu;
constexpr std::uint32_t readAndExecute = 0x001200A9u;
constexpr std::uint32_t addFile = 0x2u;
constexpr std::uint32_t addFolder = 0x4u;
constexpr std::uint32_t deleteChild = 0x40u;
constexpr std::uint32_t writeAccessList = 0x40000u;
// The generic rights are separate high bits that fullControl does not include, so a check of the
// specific bits alone would miss them.
constexpr std::uint32_t genericWrite = 0x40000000u;
constexpr std::uint32_t genericAll = 0x10000000u;

// The access list Windows gives Common Files: administrators change it, users only read.
std::vector<AccessGrant> windowsDefault() {
    // The first flag marks an administrator, the second a grant that applies only to entries
    // created later. The fourth grant gives others generic all and still has to pass, because its
    // second flag is set.
    return {{true, false, fullControl}, {true, true, genericAll}, {false, false, readAndExecute},
            {false, true, genericAll}};  // CREATOR OWNER: only what a user creates inside
}

TEST(FolderTrust, OwnerAndAccessListTable) {
    struct Case {
        const char* name;
        bool owner;
        bool hasList;
        std::vector<AccessGrant> extra;
        bool expected;
    };
    const Case cases[] = {
        {"Windows' default", true, true, {}, true},
        {"owned by a standard user", false, true, {}, false},
        {"no access list at all", true, false, {}, false},
        {"users may add files", true, true, {{false, false, addFile}}, false},
        {"users may add folders", true, true, {{false, false, addFolder}}, false},
        {"users may delete entries", true, true, {{false, false, deleteChild}}, false},
        {"users may rewrite the access list", true, true, {{false, false, writeAccessList}}, false},
        {"everyone has generic write", true, true, {{false, false, genericWrite}}, false},
        {"everyone has full control", true, true, {{false, false, fullControl}}, false},
        {"users' full control only for new entries", true, true, {{false, true, fullControl}}, true},
        {"users read everything", true, true, {{false, false, readAndExecute}}, true},
        {"administrators have generic all", true, true, {{true, false, genericAll}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FolderSecurity security{c.owner, c.hasList, windowsDefault()};
        // The extra grants join the default list instead of replacing it, so an unexpected refusal
        // could also come from a default entry. An empty `extra` tests the default list itself.
        security.grants.insert(security.grants.end(), c.extra.begin(), c.extra.end());
        EXPECT_EQ(repair::onlyAdministratorsChange(security), c.expected);
    }
}

}  // namespace
