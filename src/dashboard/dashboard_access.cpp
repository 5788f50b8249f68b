/*
 * Decides whether a request may see the dashboard, and parses the addresses, host names, tokens
 * and cookies that this depends on. AccessRules holds the accepted host names, the token and a
 * random cookie value; DecideAccess tests a request against them in a fixed order: Host, target,
 * then credentials. A token accepted from the URL leads to a redirect that sets the cookie, and
 * the browser's later requests bring that back in place of the token. The checks take the rules as
 * const, so a decision leaves nothing behind for the next one.
 */
#include "dashboard/dashboard_access.h"

#include <algorithm>
#include <boost/asio/ip/address.hpp>
#include <cctype>
#include <random>

#include "net/host_port.h"

namespace zelt::dashboard {

namespace {

bool IsIpAddress(const std::string& host) {
  // Windows' own parser also takes "[::1]:80" and "10.1.2.3:80": a bare address has no
  // brackets, and an IPv4 one no colon.
  if (host.find_first_of("[]") != std::string::npos) return false;
  boost::system::error_code error;
  const boost::asio::ip::address address = boost::asio::ip::make_address(host, error);
  return !error && !(address.is_v4() && host.find(':') != std::string::npos);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> PercentDecode(std::string_view text, bool plusIsSpace) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%') {
      // Two characters must follow the %: "%4" fails here with 0 + 2 >= 2, while "%41" goes on to
      // 4 * 16 + 1 = 65, an 'A'.
      if (i + 2 >= text.size()) return std::nullopt;
      const int high = HexValue(text[i + 1]);
      const int low = HexValue(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      c = static_cast<char>(high * 16 + low);
      i += 2;
    } else if (c == '+' && plusIsSpace) {
      c = ' ';
    }
    // Tested after decoding, so a raw NUL and a "%00" are both refused.
    if (c == '\0') return std::nullopt;
    decoded += c;
  }
  return decoded;
}

namespace {

// Compares without stopping at the first difference: the time says nothing of the token.
bool SameToken(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // XOR is non-zero where two characters differ and OR keeps those bits, so a mismatch at any
    // position survives to the end.
    difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  }
  return difference == 0;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The first pair with the name wins, and only its first '=' splits it, so a value may hold more of
// them. The result is a view into `header` and must not outlive its text.
std::optional<std::string_view> CookieValue(std::string_view header, std::string_view name) {
  while (!header.empty()) {
    const auto end = header.find(';');
    const std::string_view pair = Trim(header.substr(0, end));
    // npos + 1 would wrap to 0 and take the same text again for ever; the last pair empties the
    // header instead. The query loops below do the same.
    header = end == std::string_view::npos ? std::string_view() : header.substr(end + 1);
    const auto equals = pair.find('=');
    if (equals != std::string_view::npos && Trim(pair.substr(0, equals)) == name) {
      return Trim(pair.substr(equals + 1));
    }
  }
  return std::nullopt;
}

}  // namespace

DashboardAddressParse ParseDashboardAddress(std::string_view text) {
  const HostPortSplit split = SplitHostPort(text);
  if (split.problem != HostPortProblem::None || (split.bracketed && !split.port)) {
    return {std::nullopt, "an IPv6 address goes in brackets before the port: [::1]:8080"};
  }
  // "PORT" alone listens on loopback.
  DashboardAddress address;
  // With no port part, the text stands in split.host: "8080" becomes the port and the host keeps
  // its default.
  const std::string portText = split.port ? *split.port : split.host;
  if (split.port) address.host = split.host;
  const auto port = ParsePortNumber(portText);
  if (!port) return {std::nullopt, "\"" + portText + "\" is not a port (0 to 65535)"};
  address.port = *port;
  // Must come before the IP check, which would refuse the name.
  if (address.host == "localhost") address.host = "127.0.0.1";
  if (!IsIpAddress(address.host)) {
    return {std::nullopt, "\"" + address.host + "\" is not an IP address (or localhost)"};
  }
  return {address, {}};
}

bool IsLoopbackHost(const std::string& host) {
  boost::system::error_code error;
  const boost::asio::ip::address address = boost::asio::ip::make_address(host, error);
  if (error) return false;
  if (address.is_v6() && address.to_v6().is_v4_mapped()) {
    return boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, address.to_v6()).is_loopback();
  }
  return address.is_loopback();
}

std::string MakeDashboardToken() {
  std::random_device random;
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string token;
  // 32 digits of 4 bits make 128 random bits. The range of unsigned int is a multiple of 16, so
  // the remainder favours no digit.
  for (int i = 0; i < 32; ++i) token += kDigits[random() % 16];
  return token;
}

// The target is split at the raw '?' and '&' before decoding, so an encoded "%3F" stays part of
// the path. Other parameters are skipped undecoded; of several token= pairs the last one counts,
// so "/?token=a&token=b" gives b.
std::optional<RequestTarget> ParseRequestTarget(std::string_view target) {
  if (target.empty() || target.front() != '/') return std::nullopt;
  const auto question = target.find('?');
  auto path = PercentDecode(target.substr(0, question), false);
  if (!path) return std::nullopt;
  RequestTarget parsed{*path, std::nullopt};
  if (question == std::string_view::npos) return parsed;
  std::string_view query = target.substr(question + 1);
  while (!query.empty()) {
    const auto end = query.find('&');
    const std::string_view pair = query.substr(0, end);
    query = end == std::string_view::npos ? std::string_view() : query.substr(end + 1);
    if (pair.substr(0, 6) == "token=") {
      auto token = PercentDecode(pair.substr(6), true);
      if (!token) return std::nullopt;
      parsed.token = std::move(*token);
    }
  }
  return parsed;
}

// The order matters: a request with a valid header or cookie is Granted even if its URL has a
// token too, so GrantedByQuery, which causes the redirect, is left for a request that the URL
// alone lets in.
Access CheckAccess(const std::string& required, std::string_view cookieName, std::string_view cookieValue,
                   std::string_view authorization, std::string_view cookieHeader,
                   const RequestTarget& target) {
  if (required.empty()) return Access::Granted;
  // The scheme's name is case-insensitive ("bearer" too).
  const std::string_view scheme = authorization.substr(0, 7);
  const bool bearer =
      scheme.size() == 7 && std::equal(scheme.begin(), scheme.end(), "bearer ", [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == b;
      });
  if (bearer && SameToken(Trim(authorization.substr(7)), required)) {
    return Access::Granted;
  }
  // SameToken finds two empty strings equal, so an empty cookieValue is ruled out first.
  if (const auto cookie = CookieValue(cookieHeader, cookieName);
      cookie && !cookieValue.empty() && SameToken(*cookie, cookieValue)) {
    return Access::Granted;
  }
  if (target.token && SameToken(*target.token, required)) return Access::GrantedByQuery;
  return Access::Denied;
}

// None of the allowed characters has a meaning of its own in a query or a cookie (no %, +, & or
// ;), so the token comes through PercentDecode unchanged.
std::string TokenProblem(const std::string& token) {
  if (token.size() < 8) return "a token has at least 8 characters";
  if (token.size() > 128) return "a token has at most 128 characters";
  for (const char c : token) {
    const bool plain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                       c == '-' || c == '_' || c == '.' || c == '~';
    if (!plain) return "a token holds letters, digits and - _ . ~ only";
  }
  return {};
}

// Name and value go in unescaped, so neither may hold a ';'. Without Expires or Max-Age the
// browser keeps the cookie for its session only.
std::string TokenCookie(const std::string& name, const std::string& value) {
  return name + "=" + value + "; Path=/; HttpOnly; SameSite=Strict";
}

namespace {

std::string Lower(std::string_view text) {
  std::string lower(text);
  // tolower is undefined for a negative char, hence the cast to unsigned char first.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// An IP address in one spelling ("::1", not "0:0::1"); a name as it is.
std::string Canonical(const std::string& host) {
  boost::system::error_code error;
  const boost::asio::ip::address address = boost::asio::ip::make_address(host, error);
  return error ? host : address.to_string();
}

bool IsHostNameCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '.' || c == '_';
}

}  // namespace

std::optional<std::string> HostOfHeader(std::string_view host) {
  const HostPortSplit split = SplitHostPort(Trim(host));
  if (split.problem != HostPortProblem::None) return std::nullopt;
  std::string name = split.host;
  if (split.bracketed) {
    if (name.find(':') == std::string::npos || !IsIpAddress(name)) return std::nullopt;
  } else if (!std::all_of(name.begin(), name.end(), IsHostNameCharacter)) {
    return std::nullopt;
  }
  // "[::1]:" names the host alone; "localhost:" is no host.
  if (split.port && (!split.bracketed || !split.port->empty()) && !ParsePortNumber(*split.port)) {
    return std::nullopt;
  }
  // "LocalHost.:8080" ends up as "localhost". A lone "." becomes empty here, so the test for an
  // empty name has to follow.
  if (!name.empty() && name.back() == '.') name.pop_back();
  if (name.empty()) return std::nullopt;
  return Canonical(Lower(name));
}

std::string HostNameProblem(const std::string& name) {
  const bool bracketed = name.size() > 2 && name.front() == '[' && name.back() == ']';
  if (IsIpAddress(bracketed ? name.substr(1, name.size() - 2) : name)) return {};
  // HostOfHeader would accept "box:80" and drop the port, so a colon is refused here before it is
  // asked.
  const bool plain = !name.empty() && std::isalnum(static_cast<unsigned char>(name.front())) != 0 &&
                     name.find(':') == std::string::npos && HostOfHeader(name);
  return plain ? std::string() : "\"" + name + "\" is not a host name or address (without a port)";
}

HostCheck::HostCheck(const DashboardAddress& listen, const std::vector<std::string>& extra,
                     const std::string& machineName) {
  boost::system::error_code error;
  const boost::asio::ip::address address = boost::asio::ip::make_address(listen.host, error);
  const bool everywhere = !error && address.is_unspecified();
  // A loopback listener is this machine's alone; one on every address is reached by
  // loopback too.
  loopbackToo_ = everywhere || IsLoopbackHost(listen.host);
  if (!everywhere) names_.push_back(Canonical(listen.host));
  if (loopbackToo_) names_.emplace_back("localhost");
  if (everywhere && !machineName.empty()) names_.push_back(Lower(machineName));
  for (const std::string& name : extra) {
    // A bracketed "[::1]" is no bare address to IsIpAddress; it takes the second branch, where
    // HostOfHeader removes the brackets. An entry that neither accepts is left out silently;
    // HostNameProblem is what can tell the user why.
    if (IsIpAddress(name)) {
      names_.push_back(Canonical(name));
    } else if (const auto host = HostOfHeader(name)) {
      names_.push_back(*host);
    }
  }
}

bool HostCheck::Allows(std::string_view host, const std::string& localAddress) const {
  const std::optional<std::string> name = HostOfHeader(host);
  if (!name) return false;
  // A plain comparison is enough because both sides are already in lower case and in one spelling.
  if (std::find(names_.begin(), names_.end(), *name) != names_.end()) return true;
  // The address the browser reached cannot be another site's name.
  if (!localAddress.empty() && *name == Canonical(localAddress)) return true;
  return loopbackToo_ && IsLoopbackHost(*name);
}

// Members are initialised in the order they are declared, so `token` must stay before
// `cookieValue`. this->token is the member; the parameter of the same name has been moved from by
// then.
AccessRules::AccessRules(const DashboardAddress& listen, std::uint16_t port, std::string token,
                         const std::vector<std::string>& extraHosts, const std::string& machineName)
    : hosts(listen, extraHosts, machineName),
      token(std::move(token)),
      cookieName("zelt_dashboard_" + std::to_string(port)),
      cookieValue(this->token.empty() ? std::string() : MakeDashboardToken()) {}

// Works on the raw text, so the %XX in what is kept goes back unchanged: "/a?x=1&token=t&y=2"
// becomes "/a?x=1&y=2".
std::string TargetWithoutToken(std::string_view rawTarget) {
  const auto question = rawTarget.find('?');
  const std::string_view path = rawTarget.substr(0, question);
  // "//host/" and "/\\host/" take a browser to another host.
  if (path.size() >= 2 && (path[1] == '/' || path[1] == '\\')) return "/";
  std::string kept;
  if (question != std::string_view::npos) {
    std::string_view query = rawTarget.substr(question + 1);
    while (!query.empty()) {
      const auto end = query.find('&');
      const std::string_view pair = query.substr(0, end);
      query = end == std::string_view::npos ? std::string_view() : query.substr(end + 1);
      if (pair.empty() || pair.substr(0, 6) == "token=") continue;
      kept += (kept.empty() ? "?" : "&") + std::string(pair);
    }
  }
  return std::string(path) + kept;
}

AccessDecision DecideAccess(const AccessRules& rules, const RequestCredentials& request) {
  AccessDecision decision;
  if (!rules.hosts.Allows(request.host, request.localAddress)) {
    decision.outcome = AccessDecision::Outcome::WrongHost;
    return decision;
  }
  // Parsed before the credentials are checked because the token may be in it; a malformed target
  // is therefore BadTarget with or without a token.
  decision.target = ParseRequestTarget(request.rawTarget);
  if (!decision.target) {
    decision.outcome = AccessDecision::Outcome::BadTarget;
    return decision;
  }
  switch (CheckAccess(rules.token, rules.cookieName, rules.cookieValue, request.authorization,
                      request.cookies, *decision.target)) {
    case Access::Granted: decision.outcome = AccessDecision::Outcome::Granted; break;
    case Access::Denied: decision.outcome = AccessDecision::Outcome::NeedsToken; break;
    case Access::GrantedByQuery:
      // The token leaves the address bar: the same path again, with the cookie.
      decision.outcome = AccessDecision::Outcome::Redirect;
      decision.location = TargetWithoutToken(request.rawTarget);
      // cookieValue cannot be empty here: this outcome needs a required token, and AccessRules
      // makes a value whenever there is one.
      decision.setCookie = TokenCookie(rules.cookieName, rules.cookieValue);
      break;
  }
  return decision;
}

// An empty result, as on loopback with nothing given, makes CheckAccess grant everyone.
std::string DashboardToken(const DashboardAddress& address, const std::string& given) {
  if (!given.empty()) return given;
  return IsLoopbackHost(address.host) ? std::string() : MakeDashboardToken();
}

}  // namespace zelt::dashboard
