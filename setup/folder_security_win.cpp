// Reading who owns a folder and who may change it, from its security descriptor.
#include <windows.h>

#include <aclapi.h>

#include <memory>

#include "setup/held_folders_win.h"

namespace repair {
namespace {

// NT SERVICE\TrustedInstaller, the owner of Windows' own folders.
bool isTrustedInstaller(PSID sid) {
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID installer = nullptr;
    // When the identifier cannot be built the answer is no, which at worst refuses a folder.
    if (!AllocateAndInitializeSid(&nt, 6, SECURITY_SERVICE_ID_BASE_RID, 956008885, 3418522649, 1831038044,
                                  1853292631, 2271478464, 0, 0, &installer))
        return false;
    const bool same = EqualSid(sid, installer) != FALSE;
    FreeSid(installer);
    return same;
}

// The account this process runs as; the elevated install runs only for an administrator.
bool isOwnAccount(PSID sid) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    // The structure holds only a pointer; the identifier it points to is stored behind it in the
    // same buffer, hence the extra room.
    alignas(TOKEN_USER) BYTE buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    DWORD size = 0;
    const bool read = GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size) != FALSE;
    CloseHandle(token);
    BYTE administrators[SECURITY_MAX_SID_SIZE];
    DWORD adminSize = sizeof administrators;
    BOOL member = FALSE;
    // Membership counts only when the group is enabled in the token, so without elevation the own
    // account is not accepted as an administrator.
    if (!read || !CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &adminSize) ||
        !CheckTokenMembership(nullptr, administrators, &member) || !member)
        return false;
    return EqualSid(sid, reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid) != FALSE;
}

bool isAdministrator(PSID sid) {
    return IsWellKnownSid(sid, WinBuiltinAdministratorsSid) || IsWellKnownSid(sid, WinLocalSystemSid) ||
           isTrustedInstaller(sid) || isOwnAccount(sid);
}

struct LocalFreer {
    void operator()(void* memory) const { LocalFree(memory); }
};

}  // namespace

// Asks through the open handle and ignores the path, so the answer concerns the folder actually
// held. On false, `security` may be partly filled and must not be used.
bool windowsFolderSecurity(HANDLE folder, const std::wstring&, FolderSecurity& security) {
    PSID owner = nullptr;
    PACL list = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(folder, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                        &owner, nullptr, &list, nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    // `owner` and `list` point into this one allocation, so it has to live until the loop is done.
    const std::unique_ptr<void, LocalFreer> freed(descriptor);
    security.ownerIsAdministrator = owner != nullptr && isAdministrator(owner);
    // A null list and an empty list are opposites: the first lets everyone in, the second has no
    // grants and lets nobody in.
    security.hasAccessList = list != nullptr;
    for (DWORD index = 0; list != nullptr && index < list->AceCount; ++index) {
        ACE_HEADER* header = nullptr;
        if (!GetAce(list, index, reinterpret_cast<void**>(&header))) return false;
        // Denials only take rights away; every kind of grant counts, whatever its form.
        if (header->AceType == ACCESS_DENIED_ACE_TYPE) continue;
        const bool inheritOnly = (header->AceFlags & INHERIT_ONLY_ACE) != 0;
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) {
            // Other entry types can lay out their fields differently, so they are not parsed. Each
            // counts as every right for a non-administrator, which can only make the verdict
            // stricter.
            security.grants.push_back({false, inheritOnly, 0xFFFFFFFFu});
            continue;
        }
        auto* grant = reinterpret_cast<ACCESS_ALLOWED_ACE*>(header);
        // The identifier is stored inside the entry, beginning at `SidStart`, so its address
        // serves as the SID.
        security.grants.push_back({isAdministrator(&grant->SidStart), inheritOnly, grant->Mask});
    }
    return true;
}

}  // namespace repair
