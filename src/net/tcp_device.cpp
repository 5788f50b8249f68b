/*
 * Turns the text of a network printer or a listening address into a host and a port, or into a
 * sentence telling why it is neither. Both public parsers check the outer form first, then hand
 * the remainder to ParseHostPort, which splits it, checks the host and only then the port.
 * Failures travel as values: a TcpAddressParse without an address carries the problem. No name is
 * looked up here and no state is kept between calls.
 */
#include "net/tcp_device.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "net/host_port.h"
#include "util/ascii_case.h"

namespace zelt {
namespace {

constexpr const char* kScheme = "tcp://";
// Must stay the length of kScheme: it both bounds the comparison and cuts the scheme off the
// device.
constexpr std::size_t kSchemeLength = 6;

// Empty text does not count as digits. The unsigned char parameter matters: isdigit is undefined
// for negative char values, which bytes above 127 can be.
bool AllDigits(const std::string& text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

TcpAddressParse Problem(std::string text) { return TcpAddressParse{std::nullopt, std::move(text)}; }

// Zero is let through only for listeners, where it asks for a free port.
std::optional<std::uint16_t> PortNumber(const std::string& text, bool allowZero) {
  const auto number = ParsePortNumber(text);
  if (!number || (*number == 0 && !allowZero)) return std::nullopt;
  return number;
}

// A host name or address: letters, digits, '-', '.', '_' (IPv6 literals come bracketed).
bool PlausibleHost(const std::string& host) {
  return !host.empty() && std::all_of(host.begin(), host.end(), [](unsigned char c) {
    return std::isalnum(c) != 0 || c == '-' || c == '.' || c == '_';
  });
}

// A filter on characters, not a full IPv6 check: it wants at least one ':' and lets through
// letters past 'f', which a zone such as "fe80::1%eth0" needs.
bool PlausibleIpv6(const std::string& host) {
  return host.find(':') != std::string::npos && std::all_of(host.begin(), host.end(), [](unsigned char c) {
           return std::isxdigit(c) != 0 || c == ':' || c == '.' || c == '%' || std::isalnum(c) != 0;
         });
}

// An unbracketed IPv6 form written as a user would mean it: "::1:9100" is ::1 on port
// 9100 when what comes before the last ':' is itself a whole address (not "fe80:").
std::string BracketedSuggestion(const std::string& text) {
  // Relies on the text holding a ':', which its caller has established by then.
  const auto colon = text.rfind(':');
  const std::string head = text.substr(0, colon);
  // For "fe80::1" the head is "fe80:", not whole, so all of the text goes in the brackets with
  // port 9100. For ":::9100" the head "::" is whole, giving [::]:9100.
  const bool headWhole = head.size() >= 2 && (head.back() != ':' || head.ends_with("::"));
  if (PortNumber(text.substr(colon + 1), false) && headWhole) {
    return "tcp://[" + head + "]:" + text.substr(colon + 1);
  }
  return "tcp://[" + text + "]:" + std::to_string(kDefaultPrinterTcpPort);
}

// "HOST", "HOST:PORT", "[V6]", "[V6]:PORT"; a defaultHost also takes "PORT".
TcpAddressParse ParseHostPort(const std::string& text, std::optional<std::uint16_t> defaultPort,
                              bool allowZeroPort, const std::string& defaultHost) {
  HostPortSplit split = SplitHostPort(text);
  if (split.problem == HostPortProblem::UnclosedBracket)
    return Problem("an IPv6 address needs its closing ']'");
  if (split.problem == HostPortProblem::UnbracketedColons) {
    return Problem("an IPv6 address goes in brackets: " + BracketedSuggestion(text));
  }
  if (split.bracketed) {
    if (!PlausibleIpv6(split.host)) return Problem("'" + split.host + "' is not an IPv6 address");
    if (split.problem == HostPortProblem::TextAfterBracket) {
      return Problem("expected ':PORT' after ']', got '" + split.afterBracket + "'");
    }
  } else {
    if (!split.port && !defaultHost.empty() && AllDigits(split.host))
      split.port = std::exchange(split.host, {});
    if (split.host.empty() && !defaultHost.empty()) split.host = defaultHost;
    if (split.host.empty()) return Problem("no printer host given");
    if (!PlausibleHost(split.host)) return Problem("'" + split.host + "' is not a host name or address");
  }
  // The 0 is only a placeholder: with neither a written nor a default port, the function ends in
  // "no port given" below.
  TcpAddress address{split.host, defaultPort.value_or(0)};
  if (split.port) {
    const auto number = PortNumber(*split.port, allowZeroPort);
    if (!number) {
      return Problem("'" + *split.port + "' is not a TCP port (" + (allowZeroPort ? "0" : "1") +
                     " to 65535)");
    }
    address.port = *number;
  } else if (!defaultPort) {
    return Problem("no port given");
  }
  return TcpAddressParse{address, {}};
}

}  // namespace

bool IsTcpDevice(const std::string& device) {
  return device.size() >= kSchemeLength && LowerCase(device.substr(0, kSchemeLength)) == kScheme;
}

TcpAddressParse ParseTcpDevice(const std::string& device) {
  if (!IsTcpDevice(device)) return Problem("a network printer is written tcp://HOST[:PORT]");
  std::string rest = device.substr(kSchemeLength);
  // One slash is dropped, no more.
  if (!rest.empty() && rest.back() == '/') rest.pop_back();  // tcp://host:9100/
  if (rest.empty()) return Problem(device + ": no printer host given");
  TcpAddressParse parsed = ParseHostPort(rest, kDefaultPrinterTcpPort, false, {});
  // Only ParseHostPort's problems get the device put in front; the returns above word their own.
  if (!parsed.address) parsed.problem = device + ": " + parsed.problem;
  return parsed;
}

// Without a default port, a host alone is refused.
TcpAddressParse ParseListenAddress(const std::string& text, const std::string& defaultHost) {
  if (text.empty()) return Problem("expected HOST:PORT or PORT");
  return ParseHostPort(text, std::nullopt, true, defaultHost);
}

std::string FormatHostPort(const TcpAddress& address) {
  return BracketedHost(address.host) + ":" + std::to_string(address.port);
}

bool IsNeverResolvingName(const std::string& host) {
  std::string name = LowerCase(host);
  if (!name.empty() && name.back() == '.') name.pop_back();
  // The dot is part of the comparison, so "printer.invalid" matches and "notinvalid" does not; a
  // final root dot is already gone.
  return name == "invalid" || (name.size() > 8 && name.compare(name.size() - 8, 8, ".invalid") == 0);
}

}  // namespace zelt
