#include "util/decimal_seconds.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace zelt {

std::optional<double> ParseDecimalSeconds(std::string_view text, double max) {
  // from_chars skips no spaces and takes no '+' nor a hexadecimal form (general format);
  // a leading '-' is taken, so the range check below refuses it.
  double seconds = 0;
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, seconds, std::chars_format::general);
  if (text.empty() || error != std::errc() || stop != end || !std::isfinite(seconds) || seconds < 0 ||
      seconds > max || text.front() == '-') {
    return std::nullopt;
  }
  return seconds;
}

}  // namespace zelt
