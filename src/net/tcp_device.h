#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zelt {

// Raw print jobs go to this port when a network device names none.
constexpr std::uint16_t kDefaultPrinterTcpPort = 9100;

// Where a network printer listens: a host name, an IPv4 address or an IPv6 address
// (kept without its brackets), and a TCP port.
struct TcpAddress {
  std::string host;
  std::uint16_t port = kDefaultPrinterTcpPort;

  bool operator==(const TcpAddress&) const = default;
};

// The outcome of reading a host-and-port text: the address, or why it is not one.
struct TcpAddressParse {
  std::optional<TcpAddress> address;
  std::string problem;  // empty when address is set
};

// A device of the form tcp://HOST[:PORT] names a network printer (any case of "tcp").
bool IsTcpDevice(const std::string& device);

// Reads "tcp://HOST[:PORT]": HOST is a name, an IPv4 address or an [IPv6] literal;
// PORT 1..65535, 9100 when left out.
TcpAddressParse ParseTcpDevice(const std::string& device);

// Reads "HOST:PORT" or "PORT" alone (then on defaultHost); HOST as above. Port 0 asks
// the system for a free one. Used where a program listens.
TcpAddressParse ParseListenAddress(const std::string& text, const std::string& defaultHost);

// "127.0.0.1:9100", "[::1]:9100", "printer.example:9100".
std::string FormatHostPort(const TcpAddress& address);

// Names under .invalid never resolve (RFC 6761): no query is sent for them.
bool IsNeverResolvingName(const std::string& host);

}  // namespace zelt
