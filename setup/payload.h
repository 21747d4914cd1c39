// The files the setup carries in its own image as RCDATA resources.
#pragma once

#include <cstdint>

namespace repair {

inline constexpr int modulePayloadId = 301;
inline constexpr int standalonePayloadId = 302;
inline constexpr int metadataPayloadId = 303;
inline constexpr int previousModulePayloadId = 304;

// A view of one resource; resources are never unloaded, so the bytes live as long as the process.
struct Payload {
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
};

// The current module, the scan metadata and the previous build's module, in that order.
struct PayloadSet {
    Payload module;
    Payload metadata;
    Payload previousModule;
};

// Sizes of 302 and 304, taken from the files embedded when the setup was built.
struct RecordedSizes {
    std::uint32_t standalone;
    std::uint32_t previousModule;
};

// The acceptance checks of one payload: at least 128 bytes, the recorded size where there is one,
// and "MZ" at the start of every program image.
bool acceptablePayload(int id, const Payload& payload, const RecordedSizes& recorded);

#if defined(_WIN32)
// The resource `id` of the own image after its acceptance checks; failure 11 otherwise.
Payload loadPayload(int id);

// 301, then 303, then 304, loaded afresh on every call.
PayloadSet loadPayloadSet();
#endif

}  // namespace repair
