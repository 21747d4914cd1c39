/*
 * Decides whether the bytes of an embedded resource are acceptable under the rules for its id.
 */
#include "setup/payload.h"

namespace repair {

bool acceptablePayload(int id, const Payload& payload, const RecordedSizes& recorded) {
    // Runs before the two-byte read below, which needs a non-null pointer and at least two bytes.
    if (payload.data == nullptr || payload.size < 128) return false;
    const bool image = payload.data[0] == 'M' && payload.data[1] == 'Z';
    switch (id) {
        // No size is recorded for this one, so even 128 bytes starting with MZ pass.
        case modulePayloadId:
            return image;
        case standalonePayloadId:
            return image && payload.size == recorded.standalone;
        case metadataPayloadId:
            return true;
        case previousModulePayloadId:
            return image && payload.size == recorded.previousModule;
        default:
            return false;
    }
}

}  // namespace repair
