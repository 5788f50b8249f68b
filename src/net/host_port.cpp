/*
 * Splits and rebuilds host and port texts by their brackets and colons alone. The split leaves the
 * port as text for ParsePortNumber to check, and BracketedHost puts back the brackets the split
 * took off.
 */
#include "net/host_port.h"

namespace zelt {

HostPortSplit SplitHostPort(std::string_view text) {
  HostPortSplit split;
  if (!text.empty() && text.front() == '[') {
    split.bracketed = true;
    const auto close = text.find(']');
    if (close == std::string_view::npos) {
      split.host = std::string(text.substr(1));
      split.problem = HostPortProblem::UnclosedBracket;
      return split;
    }
    split.host = std::string(text.substr(1, close - 1));
    const std::string_view after = text.substr(close + 1);
    if (after.empty()) return split;
    if (after.front() != ':') {
      split.afterBracket = std::string(after);
      split.problem = HostPortProblem::TextAfterBracket;
      return split;
    }
    split.port = std::string(after.substr(1));
    return split;
  }
  const auto colon = text.find(':');
  if (colon == std::string_view::npos) {
    split.host = std::string(text);
    return split;
  }
  // The cut is at the first colon: "::1:80" gives an empty host and the port ":1:80", and the
  // second colon marks the problem.
  split.host = std::string(text.substr(0, colon));
  split.port = std::string(text.substr(colon + 1));
  if (text.find(':', colon + 1) != std::string_view::npos) split.problem = HostPortProblem::UnbracketedColons;
  return split;
}

std::optional<std::uint16_t> ParsePortNumber(std::string_view text) {
  // Five digits keep the value at 99999 or less, so it cannot overflow before the range check.
  // Leading zeros count: "00080" is 80, "000080" is refused.
  if (text.empty() || text.size() > 5) return std::nullopt;
  unsigned value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

std::string BracketedHost(const std::string& host) {
  return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

}  // namespace zelt
