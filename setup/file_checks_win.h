// Looking at paths and files, and putting files in place, without ever following a link.
#pragma once

#include <windows.h>

#include <shlobj.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "setup/bundle_location.h"
#include "setup/location_status.h"
#include "setup/payload.h"
#include "setup/seams_win.h"

namespace repair {

enum class PathKind { Missing = 0, Directory = 1, File = 2, Link = 3 };

// The folder without trailing backslashes; failure 10 when it cannot be resolved.
std::wstring knownFolder(REFKNOWNFOLDERID id);

// Missing for errors 2 and 3; failure 12 with the path for any other error.
PathKind pathKind(const std::wstring& path);

BundleLocation sharedLocation();
BundleLocation userLocation();

// True when the file holds exactly the payload's bytes; failure 13 when it cannot be opened or read.
bool sameAsPayload(const std::wstring& path, const Payload& payload);

// The same through a file opened for reading at its start; failure 13 with `path` when a read fails.
bool sameAsPayload(HANDLE file, const std::wstring& path, const Payload& payload);

LocationStatus classifyLocation(const BundleLocation& location, const PayloadSet& payloads);

// "<milliseconds since start>-<process id>".
std::wstring uniqueToken();

// Called before each change on the disk; throws to stop the change.
using BeforeChange = std::function<void()>;

// Through T.part-<token>, verified, then moved to T without replacing; failures 13, 23, 24, 25.
void writeAtomically(const std::wstring& target, const Payload& payload, const BeforeChange& check = {});

// Writes T when missing (appending it to `written`), then verifies it; failures 12, 13, 23, 24, 25.
void writeIfMissing(const std::wstring& target, const Payload& payload, std::vector<std::wstring>& written,
                    const BeforeChange& check = {});

// Creates D when missing (appending it to `created`), then requires a plain directory; failures 12, 22.
void ensureDirectory(const std::wstring& path, std::vector<std::wstring>& created,
                     const BeforeChange& check = {});

// Whether two names or paths are the same to Windows: ordinal, in any case.
bool sameFileName(const wchar_t* a, const wchar_t* b);

// True when D holds exactly one entry, named `name` in any case and not a link; never fails.
bool holdsOnly(const std::wstring& directory, const std::wstring& name);

// True when D holds one entry for each of `names` (distinct, in any case) and nothing else, no link.
bool holdsExactly(const std::wstring& directory, std::initializer_list<const wchar_t*> names);

}  // namespace repair
