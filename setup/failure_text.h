// The sentences shown for failure kinds and the "Result" line of the details log.
#pragma once

#include <cstdint>
#include <string>

namespace repair {

// The system's message text for a Windows error, as the system returns it; empty when it has none.
using SystemText = std::wstring (*)(std::uint32_t error);

#if defined(_WIN32)
// The system message table's text, default language, inserts ignored, at most 511 characters.
std::wstring systemText(std::uint32_t error);
#endif

// Kinds up to 32 767 in decimal, larger ones as "0x" and eight upper-case hexadecimal digits.
std::wstring kindNumber(std::int32_t kind);

// The sentence for `kind`; a module-load kind appends the system's text for its error.
std::wstring failureMessage(std::int32_t kind, SystemText systemText);

// "Result " + number + three blanks + message.
std::wstring resultLine(std::int32_t kind, SystemText systemText);

}  // namespace repair
