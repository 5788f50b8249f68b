#include "net/network_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "util/ascii_case.h"

namespace zelt {

std::optional<std::chrono::milliseconds> ParseTimeoutSeconds(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const double seconds = std::strtod(text.c_str(), &end);
  // A day is far beyond any printer; the bound also keeps the conversion in range.
  if (end != text.c_str() + text.size() || !std::isfinite(seconds) || seconds <= 0 || seconds > 86400) {
    return std::nullopt;
  }
  return std::chrono::milliseconds(std::max<long long>(1, std::llround(seconds * 1000)));
}

std::chrono::milliseconds* NetworkTimeoutField(NetworkTimeouts& timeouts, const std::string& key) {
  const std::string name = LowerCase(key);
  if (name == "connect_timeout") return &timeouts.connect;
  if (name == "stall_timeout") return &timeouts.stall;
  if (name == "drain_timeout") return &timeouts.drain;
  return nullptr;
}

}  // namespace zelt
