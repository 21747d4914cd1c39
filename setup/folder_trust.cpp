/*
 * Judges a folder from its already collected owner and grants, refusing it on the first
 * disqualifying one.
 */
#include "setup/folder_trust.h"

namespace repair {

bool onlyAdministratorsChange(const FolderSecurity& security) {
    if (!security.ownerIsAdministrator || !security.hasAccessList) return false;
    // A read-and-execute grant of 0x001200A9 shares no bit with `changeRights` and passes; adding
    // 0x2 makes it fail.
    for (const AccessGrant& grant : security.grants)
        if (!grant.toAdministrator && !grant.inheritOnly && (grant.rights & changeRights) != 0) return false;
    return true;
}

}  // namespace repair
