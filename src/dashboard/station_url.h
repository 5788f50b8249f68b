#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelt::dashboard {

// A bench's dashboard as the several-stations screen reaches it: "http://HOST:PORT/",
// with "?token=T" when that bench asks for one (as the bench prints it).
struct StationUrl {
  std::string host;  // a name or an IP address, IPv6 without brackets
  std::uint16_t port = 80;
  std::string token;  // empty: none sent

  // HOST:PORT, the way the screen names the bench; never the token.
  std::string Name() const;
};
struct StationUrlParse {
  std::optional<StationUrl> station;
  std::string problem;  // why not, for the usage error
};
StationUrlParse ParseStationUrl(std::string_view text);

}  // namespace zelt::dashboard
