// The instrument's one class identifier, shared by the factory, the scan metadata and test hosts.
#pragma once

#include "plugin/mv/guid.h"

namespace tlvst {

// Text form: 6D2F9A413C5E4B179D8A61F20E47B35C.
inline constexpr mv::Guid classId = mv::makeGuid(0x6D2F9A41, 0x3C5E4B17, 0x9D8A61F2, 0x0E47B35C);

}  // namespace tlvst
