#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelt::dashboard {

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
// The token, when one is required, from "Authorization: Bearer T", the URL's ?token=, or
// the cookie named `cookieName` holding `cookieValue`. `required` empty: anyone may look.
Access CheckAccess(const std::string& required, std::string_view cookieName, std::string_view cookieValue,
                   std::string_view authorization, std::string_view cookieHeader,
                   const RequestTarget& target);

// Which names a request's Host may carry. A page of another site can have its own name
// resolve to this machine (DNS rebinding) and would then read the dashboard as its own
// origin; a dashboard answers only requests that name it.
class HostCheck {
 public:
  // `listen`: the address it is bound to; `extra`: the names of --dashboard-host (behind a
  // reverse proxy or a DNS name); `machineName`: this machine's name, taken for a
  // listener on every address.
  HostCheck(const DashboardAddress& listen, const std::vector<std::string>& extra,
            const std::string& machineName);
  // `host`: the Host header as it came; `localAddress`: the address the connection
  // reached, which a request may always name.
  bool Allows(std::string_view host, const std::string& localAddress) const;

 private:
  std::vector<std::string> names_;  // lower case, without a final dot; IPv6 without brackets
  bool loopbackToo_ = false;        // loopback names and addresses are this machine's
};

// The host a Host header names: lower case, IPv6 without brackets, no port, no final
// dot; nothing when it is not a host (empty, a bad port, stray characters).
std::optional<std::string> HostOfHeader(std::string_view host);

// Why a --dashboard-host NAME cannot be used; empty when it can.
std::string HostNameProblem(const std::string& name);

// A dashboard's rules, all in one place: the names it answers to, the token it asks for
// and the cookie that carries it.
struct AccessRules {
  AccessRules(const DashboardAddress& listen, std::uint16_t port, std::string token,
              const std::vector<std::string>& extraHosts, const std::string& machineName);

  HostCheck hosts;
  std::string token;  // empty: anyone who names the host may look
  // The port is in the name: two dashboards on one machine keep a cookie each.
  std::string cookieName;
  // Made for this run, never the token: a browser sends a host's cookies to every port
  // of it, and another server there that gets this one learns no token (which other
  // dashboards may share) and nothing that outlives the run.
  std::string cookieValue;
};

// What a request carries that decides whether it is answered.
struct RequestCredentials {
  std::string_view host;           // the Host header
  std::string localAddress;        // the address the connection reached
  std::string_view authorization;  // Authorization
  std::string_view cookies;        // Cookie
  std::string_view rawTarget;      // the target as it came
};

struct AccessDecision {
  enum class Outcome {
    Granted,
    Redirect,    // the token came in the URL: 303 to `location` with `setCookie`
    WrongHost,   // 421: the request names another server
    NeedsToken,  // 401
    BadTarget,   // 400
  } outcome = Outcome::BadTarget;
  std::optional<RequestTarget> target;  // every outcome but BadTarget and WrongHost
  std::string location;
  std::string setCookie;
};
// The Host first (a wrong one learns nothing, not even that a token is asked for), then
// the token from "Authorization: Bearer T", the cookie or the URL's ?token=.
AccessDecision DecideAccess(const AccessRules& rules, const RequestCredentials& request);

// `rawTarget` without its token= pairs, for the redirect that takes the token out of the
// address bar; "/" when the path could be read as another host's ("//host", "/\\host").
std::string TargetWithoutToken(std::string_view rawTarget);

// The Set-Cookie value that lets the browser in from then on: never readable by a
// script, never sent by another site's page.
std::string TokenCookie(const std::string& name, const std::string& value);

}  // namespace zelt::dashboard
