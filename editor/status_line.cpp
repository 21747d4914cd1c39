/*
 * Keeps one message and its deadline; the caller supplies the clock.
 */
#include "editor/status_line.h"

#include <utility>

namespace morvwin {

void StatusLine::set(std::string text, std::uint64_t nowMs) {
    message = std::move(text);
    expiryMs = nowMs + statusShowMilliseconds;
}

bool StatusLine::expire(std::uint64_t nowMs) {
    // The deadline itself still shows: set at 1000, a message stays at 4300 and goes at 4301.
    if (message.empty() || expiryMs >= nowMs) return false;
    message.clear();
    return true;
}

bool StatusLine::withdraw(std::string_view shown) {
    if (message.empty() || message != shown) return false;
    message.clear();
    return true;
}

}  // namespace morvwin
