/*
 * Checks the installed shared module against the setup's payloads, then loads it and runs the host
 * test on its factory. A failing check returns before any plug-in code runs. The checked file
 * stays open through loading, testing and unloading, and a test failure takes precedence over one
 * met while shutting down.
 */
#include <windows.h>

#include "setup/failure.h"
#include "setup/file_checks_win.h"
#include "setup/file_handle_win.h"
#include "setup/probe_win.h"

namespace probe {
namespace {

using repair::Kind;
using EntryFunction = bool (*)();
using FactoryFunction = mv::Factory* (*)();

template <class Function>
Function entryPoint(HMODULE module, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

int runEntryPoints(HMODULE module) {
    const auto initDll = entryPoint<EntryFunction>(module, "InitDll");
    const auto exitDll = entryPoint<EntryFunction>(module, "ExitDll");
    const auto getFactory = entryPoint<FactoryFunction>(module, "GetPluginFactory");
    // All three exports are resolved before the first call, so a module that lacks one is never
    // half started.
    if (initDll == nullptr || exitDll == nullptr || getFactory == nullptr) return Kind::EntryPointsMissing;
    if (!initDll()) return Kind::ModuleInitFailed;
    mv::Factory* factory = getFactory();
    const int result = testFactory(factory);
    // Released before ExitDll, while the module is still initialised; testFactory has already
    // judged a null factory.
    if (factory != nullptr) factory->release();
    const bool exited = exitDll();
    return result == 0 && !exited ? Kind::ExitDllFailed : result;
}

}  // namespace

int testModule(const std::wstring& modulePath) {
    // Dependencies come from the module's own folder or System32, not from the current directory
    // or PATH.
    HMODULE module = LoadLibraryExW(modulePath.c_str(), nullptr,
                                    LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr) return repair::loadLibraryKind(GetLastError());
    int result = runEntryPoints(module);
    if (!FreeLibrary(module) && result == 0) result = Kind::UnloadFailed;
    return result;
}

int runShared() {
    const repair::BundleLocation shared = repair::sharedLocation();
    const repair::PayloadSet payloads = repair::loadPayloadSet();
    const repair::PathKind module = repair::pathKind(shared.binary);
    if (module != repair::PathKind::File) return Kind::SharedBinaryMissing;
    if (repair::classifyLocation(shared, payloads) != repair::LocationStatus::Verified)
        return Kind::SharedFolderMismatch;
    // Held open until the module is unloaded, so that nobody replaces the file that was checked.
    const repair::FileHandle held(CreateFileW(shared.binary.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                              OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!held.valid()) return Kind::BinaryUnconfirmed;
    // Compared again now that the open handle shuts out writers: the file could have changed since
    // classifyLocation read it.
    if (!repair::sameAsPayload(shared.binary, payloads.module)) return Kind::BinaryUnconfirmed;
    return testModule(shared.binary);
}

}  // namespace probe
