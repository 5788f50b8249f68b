/*
 * Holds the text rules of access to the dashboard: parsing the listen address and request targets,
 * making and checking tokens, and deciding whether a request may pass. The functions share no
 * state, and parsing failures come back as an empty optional or a problem text. ParseRequestTarget
 * has to run before CheckAccess, which takes its result together with two header values.
 */
#include "cli/dashboard/dashboard_access.h"

#include <algorithm>
#include <boost/asio/ip/address.hpp>
#include <cctype>
#include <random>

namespace zelt::cli {

std::optional<std::uint16_t> ParsePortNumber(std::string_view text) {
  // At most five digits reach the loop, so value stays within 99999 and cannot overflow. Leading
  // zeros count: "00080" gives 80, "000080" is refused.
  if (text.empty() || text.size() > 5) return std::nullopt;
  unsigned value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

namespace {

bool IsIpAddress(const std::string& host) {
  boost::system::error_code error;
  boost::asio::ip::make_address(host, error);
  return !error;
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
      // Both digits must lie inside the text: "%4" has size 2 and is refused, "%41" has size 3 and
      // gives 4 * 16 + 1 = 65, an "A".
      if (i + 2 >= text.size()) return std::nullopt;
      const int high = HexValue(text[i + 1]);
      const int low = HexValue(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      c = static_cast<char>(high * 16 + low);
      // Decoded characters are not looked at again, so "%2541" becomes "%41".
      i += 2;
    } else if (c == '+' && plusIsSpace) {
      c = ' ';
    }
    // Tested after decoding, which catches a raw NUL and "%00" alike.
    if (c == '\0') return std::nullopt;
    decoded += c;
  }
  return decoded;
}

namespace {

// Compares without stopping at the first difference: the time says nothing of the token.
bool SameToken(std::string_view a, std::string_view b) {
  // Also keeps b[i] within range in the loop.
  if (a.size() != b.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  }
  return difference == 0;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The first pair with the name wins, and pairs without "=" are skipped. The result is a view into
// header and must not outlive it.
std::optional<std::string_view> CookieValue(std::string_view header, std::string_view name) {
  while (!header.empty()) {
    const auto end = header.find(';');
    const std::string_view pair = Trim(header.substr(0, end));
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
  DashboardAddress address;
  std::string_view portText = text;
  if (!text.empty() && text.front() == '[') {
    const auto close = text.find(']');
    if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':') {
      return {std::nullopt, "an IPv6 address goes in brackets before the port: [::1]:8080"};
    }
    // For "[::1]:8080" the bracket closes at index 4, so the host is the 3 characters from index 1
    // and the port starts at index 6.
    address.host = std::string(text.substr(1, close - 1));
    portText = text.substr(close + 2);
  } else if (const auto colon = text.rfind(':'); colon != std::string_view::npos) {
    address.host = std::string(text.substr(0, colon));
    portText = text.substr(colon + 1);
    // The split is at the last colon, so a colon left in the host means a bare IPv6 address:
    // "::1:8080" would give "::1" and "8080". Text without any colon is a port alone and keeps the
    // default host.
    if (address.host.find(':') != std::string::npos) {
      return {std::nullopt, "an IPv6 address goes in brackets before the port: [::1]:8080"};
    }
  }
  const auto port = ParsePortNumber(portText);
  if (!port) return {std::nullopt, "\"" + std::string(portText) + "\" is not a port (0 to 65535)"};
  address.port = *port;
  // make_address takes numeric addresses, not names. An empty host, as in ":8080", fails the test
  // below.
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
  // Each digit carries 4 bits, 128 in total. 16 divides the generator's range evenly, so the
  // remainder favours no digit.
  for (int i = 0; i < 32; ++i) token += kDigits[random() % 16];
  return token;
}

std::optional<RequestTarget> ParseRequestTarget(std::string_view target) {
  if (target.empty() || target.front() != '/') return std::nullopt;
  const auto question = target.find('?');
  // Split at "?" before decoding, so a "%3F" stays part of the path.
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
      // With several token parameters the last one stands; other parameters are ignored.
      parsed.token = std::move(*token);
    }
  }
  return parsed;
}

Access CheckAccess(const std::string& required, std::string_view authorization, std::string_view cookieHeader,
                   const RequestTarget& target) {
  if (required.empty()) return Access::Granted;
  // The scheme's name is case-insensitive ("bearer" too).
  const std::string_view scheme = authorization.substr(0, 7);
  // The size test must come first: std::equal would accept an empty or shortened scheme as a
  // match, and substr(7) would then throw on the short header.
  const bool bearer =
      scheme.size() == 7 && std::equal(scheme.begin(), scheme.end(), "bearer ", [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == b;
      });
  if (bearer && SameToken(Trim(authorization.substr(7)), required)) {
    return Access::Granted;
  }
  if (const auto cookie = CookieValue(cookieHeader, kTokenCookie); cookie && SameToken(*cookie, required)) {
    return Access::Granted;
  }
  // Tried last, so GrantedByQuery means that neither header carried the token.
  if (target.token && SameToken(*target.token, required)) return Access::GrantedByQuery;
  return Access::Denied;
}

std::string TokenProblem(const std::string& token) {
  if (token.size() < 8) return "a token has at least 8 characters";
  if (token.size() > 128) return "a token has at most 128 characters";
  for (const char c : token) {
    // None of these characters needs escaping, so TokenCookie can insert the token as it is.
    const bool plain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                       c == '-' || c == '_' || c == '.' || c == '~';
    if (!plain) return "a token holds letters, digits and - _ . ~ only";
  }
  return {};
}

std::string TokenCookie(const std::string& token) {
  return std::string(kTokenCookie) + "=" + token + "; Path=/; HttpOnly; SameSite=Strict";
}

std::string DashboardToken(const DashboardAddress& address, const std::string& given) {
  if (!given.empty()) return given;
  // An empty token makes CheckAccess grant every request.
  return IsLoopbackHost(address.host) ? std::string() : MakeDashboardToken();
}

std::string UrlHost(const std::string& host) {
  return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

}  // namespace zelt::cli
