/*
 * Turns time-out texts into milliseconds and finds the field a settings key names.
 */
#include "net/network_settings.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "util/ascii_case.h"
#include "util/decimal_seconds.h"

namespace zelt {

std::optional<std::chrono::milliseconds> ParseTimeoutSeconds(const std::string& text) {
  const std::optional<double> seconds = ParseDecimalSeconds(text, kMaxTimeoutSeconds);
  if (!seconds || *seconds <= 0) return std::nullopt;
  // Rounds to the nearest millisecond but never down to zero: "0.0001" is 0.1 ms and becomes 1 ms.
  return std::chrono::milliseconds(std::max<long long>(1, std::llround(*seconds * 1000)));
}

// The pointer leads into the caller's struct and lasts only as long as it.
std::chrono::milliseconds* NetworkTimeoutField(NetworkTimeouts& timeouts, const std::string& key) {
  const std::string name = LowerCase(key);
  if (name == "connect_timeout") return &timeouts.connect;
  if (name == "stall_timeout") return &timeouts.stall;
  if (name == "drain_timeout") return &timeouts.drain;
  return nullptr;
}

}  // namespace zelt
