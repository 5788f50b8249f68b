// The one reading of "HOST[:PORT]" that devices, listen addresses, bench URLs and Host
// headers share.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "net/host_port.h"

namespace zelt {
namespace {

TEST(HostPort, SplitsAtTheOneColonOrAfterTheBrackets) {
  using P = HostPortProblem;
  const std::optional<std::string> none;
  const struct {
    const char* text;
    const char* host;
    bool bracketed;
    std::optional<std::string> port;
    P problem;
  } cases[] = {
      {"printer", "printer", false, none, P::None},
      {"printer:9100", "printer", false, "9100", P::None},
      {"10.0.0.7:", "10.0.0.7", false, "", P::None},
      {":8080", "", false, "8080", P::None},
      {"8080", "8080", false, none, P::None},  // a port alone is the caller's to read
      {"", "", false, none, P::None},
      {"[::1]", "::1", true, none, P::None},
      {"[::1]:9000", "::1", true, "9000", P::None},
      {"[fe80::1%eth0]:1", "fe80::1%eth0", true, "1", P::None},
      {"[::1]:", "::1", true, "", P::None},
      {"[]:80", "", true, "80", P::None},
      {"[::1", "::1", true, none, P::UnclosedBracket},
      {"[::1]9000", "::1", true, none, P::TextAfterBracket},
      {"[printer]x", "printer", true, none, P::TextAfterBracket},  // the host still read, for the message
      {"::1", "", false, ":1", P::UnbracketedColons},
      {"::1:9100", "", false, ":1:9100", P::UnbracketedColons},
      {"host:80:1", "host", false, "80:1", P::UnbracketedColons},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const HostPortSplit split = SplitHostPort(c.text);
    EXPECT_EQ(split.problem, c.problem);
    EXPECT_EQ(split.host, c.host);
    EXPECT_EQ(split.bracketed, c.bracketed);
    // After a bracket problem the port is not compared, so the table's none there promises
    // nothing. With too many colons it is: the split falls at the first one, so "host:80:1" leaves
    // host "host" and port "80:1".
    if (c.problem == P::None || c.problem == P::UnbracketedColons) {
      EXPECT_EQ(split.port, c.port);
    }
  }
  EXPECT_EQ(SplitHostPort("[::1]9000").afterBracket, "9000");
}

// Length and value are limited separately. "00080" has five digits and reads as 80; "000080" has
// the same value but six digits and is refused; "65536" has five but exceeds 16 bits. Zero passes
// here, and refusing it is left to callers.
TEST(HostPort, PortsAreFiveDigitsAtMostAndNothingElse) {
  const struct {
    const char* text;
    std::optional<std::uint16_t> port;
  } cases[] = {
      {"0", 0}, {"80", 80}, {"00080", 80}, {"65535", 65535}, {"65536", {}}, {"000080", {}}, {"99999", {}},
      {"", {}}, {"-1", {}}, {"+80", {}},   {" 80", {}},      {"80 ", {}},   {"8o", {}},     {"0x50", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ParsePortNumber(c.text), c.port) << '"' << c.text << '"';
  // Brackets go only around a host that contains colons; an IPv4 address or a name comes back
  // unchanged.
  EXPECT_EQ(BracketedHost("::1"), "[::1]");
  EXPECT_EQ(BracketedHost("10.0.0.7"), "10.0.0.7");
  EXPECT_EQ(BracketedHost("bench-3.plant.example"), "bench-3.plant.example");
}

}  // namespace
}  // namespace zelt
