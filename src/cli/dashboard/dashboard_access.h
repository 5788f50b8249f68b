#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelt::cli {

// --dashboard [HOST:]PORT: an IP address ("0.0.0.0", "[::1]") or "localhost", and a
// port (0: any free one, the program prints which).
struct DashboardAddress {
  std::string host = "127.0.0.1";
  std::uint16_t port = 0;
};
struct DashboardAddressParse {
  std::optional<DashboardAddress> address;
  std::string problem;  // why not, for the usage error
};
DashboardAddressParse ParseDashboardAddress(std::string_view text);

// 0 to 65535 in decimal digits, nothing else.
std::optional<std::uint16_t> ParsePortNumber(std::string_view text);

// A host as it stands in a URL: an IPv6 address in brackets.
std::string UrlHost(const std::string& host);

// 127.0.0.0/8 and ::1 (also as ::ffff:127.x.y.z): only this machine can connect.
bool IsLoopbackHost(const std::string& host);

// Why --dashboard-token's value cannot be used (it travels in a cookie and a URL);
// empty when it can.
std::string TokenProblem(const std::string& token);

// 32 random hex digits for a dashboard that others can reach.
std::string MakeDashboardToken();

// The token a dashboard asks for: the one given, else one of its own off loopback.
std::string DashboardToken(const DashboardAddress& address, const std::string& given);

// %XX decoded (and + as a space when `plusIsSpace`); nothing for a bad %XX or a NUL byte.
std::optional<std::string> PercentDecode(std::string_view text, bool plusIsSpace);

// A request's target: the path with %XX decoded, and the token a "?token=" gave.
struct RequestTarget {
  std::string path;
  std::optional<std::string> token;
};
// Nothing for a target that is not an absolute path, has a bad %XX or decodes to a
// NUL byte.
std::optional<RequestTarget> ParseRequestTarget(std::string_view target);

enum class Access {
  Granted,
  GrantedByQuery,  // the token came in the URL: hand it back as a cookie
  Denied,
};
// The token, when one is required, from "Authorization: Bearer T", the cookie or the
// URL's ?token=. `required` empty: anyone may look.
Access CheckAccess(const std::string& required, std::string_view authorization, std::string_view cookieHeader,
                   const RequestTarget& target);

inline constexpr std::string_view kTokenCookie = "zelt_dashboard";
// The Set-Cookie value that carries the token from then on: never readable by a script,
// never sent by another site's page.
std::string TokenCookie(const std::string& token);

}  // namespace zelt::cli
