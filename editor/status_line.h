// The editor's status message and when it stops being shown.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace morvwin {

inline constexpr std::uint64_t statusShowMilliseconds = 3300;

class StatusLine {
  public:
    // Replaces the message; it shows until `nowMs` + 3300 ms.
    void set(std::string message, std::uint64_t nowMs);
    // Clears a message whose time is over; true when it did.
    bool expire(std::uint64_t nowMs);
    // Clears the message at once when it is this one; true when it did.
    bool withdraw(std::string_view shown);

    const std::string& text() const { return message; }
    std::uint64_t expiry() const { return expiryMs; }

  private:
    std::string message;  // UTF-8, empty for none
    std::uint64_t expiryMs = 0;
};

}  // namespace morvwin
