#include "plugin/host_stream.h"

namespace tlvst {

bool HostInputStream::read(void* data, std::int32_t size, std::int32_t& delivered) {
    mv::int32 count = 0;
    delivered = 0;
    if (host.read(data, size, &count) != mv::kResultOk) return false;
    delivered = count;
    return true;
}

bool HostOutputStream::write(const void* data, std::int32_t size, std::int32_t& accepted) {
    mv::int32 count = 0;
    accepted = 0;
    // The standard's write takes a non-const buffer; hosts only read from it.
    if (host.write(const_cast<void*>(data), size, &count) != mv::kResultOk) return false;
    accepted = count;
    return true;
}

}  // namespace tlvst
