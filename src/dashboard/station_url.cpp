/*
 * Turns the address given for a bench into host, port and token, or into a problem text for the
 * user. ParseStationUrl checks from left to right, scheme, authority, path and query, and returns
 * at the first problem with no station set. Name puts host and port together again, for the screen
 * and for the Host field of a request.
 */
#include "dashboard/station_url.h"

#include <algorithm>
#include <cctype>

#include "dashboard/dashboard_access.h"
#include "net/host_port.h"

namespace zelt::dashboard {
namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

// A DNS name or an IPv4 address: what a request's Host may carry as it is.
bool PlainHostName(std::string_view host) {
  return !host.empty() && host.size() <= 253 && host.front() != '-' && host.front() != '.' &&
         std::all_of(host.begin(), host.end(), [](char c) {
           return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '.';
         });
}

bool Ipv6Text(std::string_view host) {
  // Checks the characters, not the structure; a dot is allowed for forms that end in an IPv4
  // address.
  return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0 || c == ':' || c == '.';
  });
}

}  // namespace

std::string StationUrl::Name() const { return BracketedHost(host) + ":" + std::to_string(port); }

StationUrlParse ParseStationUrl(std::string_view text) {
  const std::string_view kScheme = "http://";
  if (StartsWithNoCase(text, kScheme)) {
    text.remove_prefix(kScheme.size());
  } else if (text.find("://") != std::string_view::npos) {
    // An https address ends here; one with no scheme, such as bench:8080, passes and is read as
    // HTTP.
    return {std::nullopt, "a bench's dashboard is http://HOST:PORT/ (it serves plain HTTP)"};
  }
  // With the scheme cut off, bench:8080/?token=abc gives the authority bench:8080 and the rest
  // /?token=abc.
  const auto authorityEnd = text.find_first_of("/?#");
  const std::string_view authority = text.substr(0, authorityEnd);
  std::string_view rest =
      authorityEnd == std::string_view::npos ? std::string_view() : text.substr(authorityEnd);

  if (authority.find('@') != std::string_view::npos) {
    return {std::nullopt, "a bench's address has no user name: http://HOST:PORT/"};
  }
  const HostPortSplit split = SplitHostPort(authority);
  StationUrl station;
  station.host = split.host;
  if (split.problem == HostPortProblem::UnclosedBracket)
    return {std::nullopt, "an IPv6 address is closed with ]"};
  if (split.problem == HostPortProblem::UnbracketedColons) {
    return {std::nullopt, "an IPv6 address goes in brackets: http://[::1]:8080/"};
  }
  if (split.bracketed) {
    if (!Ipv6Text(station.host)) return {std::nullopt, "\"" + station.host + "\" is not an IPv6 address"};
    if (split.problem == HostPortProblem::TextAfterBracket) {
      return {std::nullopt, "a port follows the address after :"};
    }
  } else if (!PlainHostName(station.host)) {
    return {std::nullopt, "\"" + station.host + "\" is not a host name or address"};
  }
  // Without a port the station keeps its default of 80.
  if (split.port) {
    const auto port = ParsePortNumber(*split.port);
    if (!port || *port == 0) return {std::nullopt, "\"" + *split.port + "\" is not a port (1 to 65535)"};
    station.port = *port;
  }

  // The bench's own page is the only path it has; its token may follow.
  if (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  // "/" and nothing at all both leave an empty rest; "/logs" is refused, and so is "/#top",
  // because only a query may follow the slash.
  if (!rest.empty() && rest.front() != '?') {
    return {std::nullopt, "a bench's dashboard is its address alone: http://HOST:PORT/"};
  }
  if (!rest.empty()) rest.remove_prefix(1);
  // The fragment is cut before the pairs are read, or it would join the token: "token=abc#top"
  // gives "abc".
  if (const auto fragment = rest.find('#'); fragment != std::string_view::npos)
    rest = rest.substr(0, fragment);
  while (!rest.empty()) {
    const auto end = rest.find('&');
    const std::string_view pair = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    // Other parameters are passed over; when token is given more than once, each is checked and
    // the last is kept.
    if (pair.substr(0, 6) != "token=") continue;
    const auto token = PercentDecode(pair.substr(6), true);
    if (!token) return {std::nullopt, "the token in the address has a bad %XX"};
    if (const std::string problem = TokenProblem(*token); !problem.empty()) return {std::nullopt, problem};
    station.token = *token;
  }
  return {station, {}};
}

}  // namespace zelt::dashboard
