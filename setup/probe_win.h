// The test host of the --probe-shared child: loads the shared plug-in and plays one note.
#pragma once

#include <string>

#include "plugin/mv/factory.h"

namespace probe {

inline constexpr wchar_t dropReadyProperty[] = L"MORV.TESK.DropReady.104";

// The test's exit code: 0 for a pass or a failure kind; throws only failures 10 to 13 of the
// checks made before the module is loaded.
int runShared();

// Steps of one module file from loading to unloading: 0 or a failure kind, including
// 65 536 + the Windows error when it cannot be loaded.
int testModule(const std::wstring& modulePath);

// 0 or a failure kind from 35 to 52; releases whatever it acquired before it returns.
int testFactory(mv::Factory* factory) noexcept;

}  // namespace probe
