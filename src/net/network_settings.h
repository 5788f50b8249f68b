#pragma once

#include <optional>
#include <string>

#include "net/network_timeouts.h"

namespace zelt {

// A day is far beyond any printer; the bound also keeps the conversion in range.
inline constexpr int kMaxTimeoutSeconds = 86400;

// A time-out in seconds as the settings file and the command line write it: a positive
// decimal number up to kMaxTimeoutSeconds, fractions allowed ("10", "0.5", "1e3");
// nullopt for anything else (hexadecimal "0x2", "inf", spaces).
std::optional<std::chrono::milliseconds> ParseTimeoutSeconds(const std::string& text);

// The time-out a [network] key (connect_timeout, stall_timeout, drain_timeout, any
// case) sets; null for any other key.
std::chrono::milliseconds* NetworkTimeoutField(NetworkTimeouts& timeouts, const std::string& key);

}  // namespace zelt
