// Finding the payload resources in the own image.
#include <windows.h>

#include "setup/failure.h"
#include "setup/payload.h"
#include "setup/payload_sizes.h"

namespace repair {
namespace {

// The resource bytes without any check; a missing step leaves the payload empty.
Payload findResource(int id) {
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(id), RT_RCDATA);
    if (found == nullptr) return {};
    HGLOBAL loaded = LoadResource(nullptr, found);
    if (loaded == nullptr) return {};
    const void* bytes = LockResource(loaded);
    const DWORD size = SizeofResource(nullptr, found);
    if (bytes == nullptr || size == 0) return {};
    return Payload{static_cast<const std::uint8_t*>(bytes), size};
}

}  // namespace

Payload loadPayload(int id) {
    const Payload payload = findResource(id);
    if (!acceptablePayload(id, payload, RecordedSizes{standalonePayloadSize, previousModulePayloadSize}))
        throw Failure{PayloadIncomplete, {}};
    return payload;
}

PayloadSet loadPayloadSet() {
    PayloadSet set;
    set.module = loadPayload(modulePayloadId);
    set.metadata = loadPayload(metadataPayloadId);
    set.previousModule = loadPayload(previousModulePayloadId);
    return set;
}

}  // namespace repair
