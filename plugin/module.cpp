// The module's exported entry points.
#include <new>

#include "plugin/product.h"

#if defined(_WIN32)
#define MORV_EXPORT extern "C" __declspec(dllexport)
#else
#define MORV_EXPORT extern "C" __attribute__((visibility("default")))
#endif

MORV_EXPORT bool InitDll() noexcept {
    return true;
}

MORV_EXPORT bool ExitDll() noexcept {
    return true;
}

// Every call gives a new factory carrying one reference for the caller.
MORV_EXPORT mv::Object* GetPluginFactory() noexcept {
    return static_cast<mv::Factory2*>(new (std::nothrow) tlvst::Product());
}
