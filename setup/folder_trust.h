// Whether a folder's owner and access list leave it to administrators alone.
#pragma once

#include <cstdint>
#include <vector>

namespace repair {

// One entry of a folder's access list that grants rights.
struct AccessGrant {
    bool toAdministrator;  // Administrators, SYSTEM, TrustedInstaller or the installing administrator
    bool inheritOnly;      // applies to what is created inside, not to the folder itself
    std::uint32_t rights;  // the access mask
};

struct FolderSecurity {
    bool ownerIsAdministrator = false;
    bool hasAccessList = false;  // a missing list grants everyone everything
    std::vector<AccessGrant> grants;
};

// Rights that let their holder add, replace, rename or delete entries, or take the folder over.
inline constexpr std::uint32_t changeRights = 0x00000002u     // add a file
                                              | 0x00000004u   // add a subfolder
                                              | 0x00000040u   // delete a child
                                              | 0x00010000u   // delete
                                              | 0x00040000u   // change the access list
                                              | 0x00080000u   // take ownership
                                              | 0x10000000u   // generic all
                                              | 0x40000000u;  // generic write

// True when only administrators can change what the folder holds.
bool onlyAdministratorsChange(const FolderSecurity& security);

}  // namespace repair
