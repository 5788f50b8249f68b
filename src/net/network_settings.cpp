#include "net/network_settings.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "util/ascii_case.h"

namespace zelt {

std::optional<std::chrono::milliseconds> ParseTimeoutSeconds(const std::string& text) {
  // strtod alone would also read "0x2" as hexadecimal, " 2", "inf" and "nan".
  const bool decimal = !text.empty() &&
                       (std::isdigit(static_cast<unsigned char>(text.front())) != 0 || text.front() == '.') &&
                       text.find_first_not_of("0123456789.eE+-") == std::string::npos;
  if (!decimal) return std::nullopt;
  char* end = nullptr;
  const double seconds = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !std::isfinite(seconds) || seconds <= 0 ||
      seconds > kMaxTimeoutSeconds) {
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
