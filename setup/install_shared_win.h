// Bringing the shared bundle to the verified state, and moving an old per-user copy aside.
#pragma once

#include <string>

namespace repair {

// Returns when the shared bundle is verified; otherwise throws repair::Failure after undoing its
// own changes (except failure 61, when the old module could not be put back).
void installShared();

enum class UserCopyOutcome { NoCopy, Kept, BackedUp };

struct UserCopyResult {
    UserCopyOutcome outcome = UserCopyOutcome::NoCopy;
    std::wstring backupPath;  // set for BackedUp
};

// Moves a per-user build 102 bundle out of the per-user VST3 folder when it is provably only that.
UserCopyResult backUpUserCopy();

// "<folder>\MORV TESK 1.0 - Before 104 - <n>.bak".
std::wstring sharedBackupName(const std::wstring& folder, int number);

}  // namespace repair
