#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelt {

// Why a "HOST[:PORT]" text does not split into a host and a port.
enum class HostPortProblem {
  None,
  UnclosedBracket,    // "[::1"
  TextAfterBracket,   // "[::1]80": only ":PORT" may follow the ']'
  UnbracketedColons,  // "::1:80": an IPv6 address goes in brackets
};

// A "HOST[:PORT]" text (a device, a listen address, a URL's authority, a Host header) cut
// in two the one way all of them are: an IPv6 address in brackets, anything else at its
// one ':'. What a host or a port may spell is the caller's to check, since a device, a
// listen address and a URL each take other hosts.
struct HostPortSplit {
  std::string host;                 // without its brackets; read as far as it goes on a problem
  bool bracketed = false;           // written "[HOST]"
  std::optional<std::string> port;  // the text after the ':', when there is one (maybe empty)
  HostPortProblem problem = HostPortProblem::None;
  std::string afterBracket;  // for TextAfterBracket: what followed the ']'
};
HostPortSplit SplitHostPort(std::string_view text);

// 0 to 65535 in at most five decimal digits, nothing else.
std::optional<std::uint16_t> ParsePortNumber(std::string_view text);

// A host as it stands before ":PORT" or in a URL: an IPv6 address in brackets.
std::string BracketedHost(const std::string& host);

}  // namespace zelt
