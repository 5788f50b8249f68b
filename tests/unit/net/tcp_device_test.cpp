/*
 * Checks how text from the user becomes a network target, and how a failure to reach one is put
 * into words. Device strings and listen addresses are parsed into a TcpAddress or a problem text,
 * and FormatHostPort turns an address back into text. Connection failures are gathered address by
 * address and summed up in one message. The settings tests cover the time-outs, their defaults,
 * and the errors that quote a bad file back to the user.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "net/network_settings.h"
#include "net/tcp_device.h"
#include "net/tcp_failure_text.h"
#include "port/settings.h"

namespace zelt {
namespace {

TEST(TcpDevice, ReadsHostsPortsAndIpv6Literals) {
  const struct {
    std::string device;
    std::optional<TcpAddress> address;
    std::string problem;  // a part of it
  } cases[] = {
      {"tcp://192.168.7.20", TcpAddress{"192.168.7.20", 9100}, ""},
      {"tcp://192.168.7.20:9101", TcpAddress{"192.168.7.20", 9101}, ""},
      {"TCP://Printer-3.plant.example:1/", TcpAddress{"Printer-3.plant.example", 1}, ""},
      {"tcp://[::1]", TcpAddress{"::1", 9100}, ""},
      {"tcp://[fe80::1%eth0]:9100", TcpAddress{"fe80::1%eth0", 9100}, ""},
      {"tcp://[::ffff:127.0.0.1]:65535", TcpAddress{"::ffff:127.0.0.1", 65535}, ""},
      {"tcp://", std::nullopt, "no printer host given"},
      {"tcp://:9100", std::nullopt, "no printer host given"},
      {"tcp://host:0", std::nullopt, "'0' is not a TCP port (1 to 65535)"},
      {"tcp://host:65536", std::nullopt, "is not a TCP port"},
      {"tcp://host:91a0", std::nullopt, "'91a0' is not a TCP port"},
      {"tcp://host:", std::nullopt, "'' is not a TCP port"},
      {"tcp://::1", std::nullopt, "an IPv6 address goes in brackets: tcp://[::1]:9100"},
      // The suggestion keeps the address the user meant, not the port glued to it.
      {"tcp://::1:9100", std::nullopt, "brackets: tcp://[::1]:9100"},
      {"tcp://2001:db8::7:9101", std::nullopt, "brackets: tcp://[2001:db8::7]:9101"},
      {"tcp://fe80::1", std::nullopt, "brackets: tcp://[fe80::1]:9100"},
      {"tcp://[::1", std::nullopt, "needs its closing ']'"},
      {"tcp://[::1]9100", std::nullopt, "expected ':PORT' after ']'"},
      {"tcp://[printer]", std::nullopt, "'printer' is not an IPv6 address"},
      {"tcp://a b", std::nullopt, "'a b' is not a host name or address"},
      {"tcp://user@host", std::nullopt, "is not a host name or address"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.device);
    EXPECT_TRUE(IsTcpDevice(c.device));
    const TcpAddressParse parsed = ParseTcpDevice(c.device);
    EXPECT_EQ(parsed.address, c.address);
    if (c.address) {
      EXPECT_EQ(parsed.problem, "");
    } else {
      EXPECT_NE(parsed.problem.find(c.problem), std::string::npos) << parsed.problem;
      // The message must open with the device exactly as the user typed it. Searching backwards
      // from position 0 can match only at the very start.
      EXPECT_EQ(parsed.problem.rfind(c.device + ": ", 0), 0u) << parsed.problem;
    }
  }
  for (const std::string other : {"/dev/ttyS0", "COM1", "tcp:/host", "udp://host", "tcp:host"}) {
    EXPECT_FALSE(IsTcpDevice(other)) << other;
  }
}

// A bare number is a port on the default host, the reverse of a device string, where bare text is
// a host. The port has no default here, so "localhost" and "[::1]" alone are refused. Port 0 is
// accepted, unlike for a printer, because binding to it lets the system pick a free port.
TEST(TcpDevice, ListenAddressesDefaultToLoopbackAndTakePortZero) {
  EXPECT_EQ(ParseListenAddress("9100", "127.0.0.1").address, (TcpAddress{"127.0.0.1", 9100}));
  EXPECT_EQ(ParseListenAddress("0", "127.0.0.1").address, (TcpAddress{"127.0.0.1", 0}));
  EXPECT_EQ(ParseListenAddress(":0", "127.0.0.1").address, (TcpAddress{"127.0.0.1", 0}));
  EXPECT_EQ(ParseListenAddress("[::1]:9101", "127.0.0.1").address, (TcpAddress{"::1", 9101}));
  EXPECT_EQ(ParseListenAddress("localhost:7", "127.0.0.1").address, (TcpAddress{"localhost", 7}));
  EXPECT_FALSE(ParseListenAddress("localhost", "127.0.0.1").address);
  EXPECT_FALSE(ParseListenAddress("", "127.0.0.1").address);
  EXPECT_FALSE(ParseListenAddress("[::1]", "127.0.0.1").address);
}

TEST(TcpDevice, FormatsAndKnowsNamesThatNeverResolve) {
  EXPECT_EQ(FormatHostPort({"::1", 9100}), "[::1]:9100");
  EXPECT_EQ(FormatHostPort({"10.0.0.5", 1}), "10.0.0.5:1");
  // Only the last label counts, compared without regard to case and with one trailing dot ignored.
  // "printerinvalid" fails because the word must be a whole label.
  EXPECT_TRUE(IsNeverResolvingName("printer.invalid"));
  EXPECT_TRUE(IsNeverResolvingName("A.B.INVALID."));
  EXPECT_TRUE(IsNeverResolvingName("invalid"));
  EXPECT_FALSE(IsNeverResolvingName("invalid.example"));
  EXPECT_FALSE(IsNeverResolvingName("printerinvalid"));
  EXPECT_EQ(SecondsText(std::chrono::milliseconds(10000)), "10 s");
  EXPECT_EQ(SecondsText(std::chrono::milliseconds(500)), "0.5 s");
}

// Both systems' links tell a failed connection through this: the most telling kind of
// failure over all addresses names the message, whatever the order they failed in.
TEST(ConnectAttempts, TheMostTellingFailureNamesTheMessageAndEveryAddressIsListed) {
  using namespace std::chrono_literals;
  // Refused stands between the two others, so neither the first nor the last failure can win by
  // position. The list in parentheses still keeps the order in which the addresses failed.
  ConnectAttempts attempts;
  attempts.Failed("[::1]:9100", ConnectFailure::Unreachable, "Network is unreachable");
  attempts.Failed("127.0.0.1:9100", ConnectFailure::Refused, "Connection refused");
  attempts.Failed("127.0.0.2:9100", ConnectFailure::NoAnswer, "no answer");
  EXPECT_EQ(attempts.FailureText(10s),
            "the printer refused the connection ([::1]:9100: Network is unreachable; 127.0.0.1:9100: "
            "Connection refused; 127.0.0.2:9100: no answer); it may be busy with another job, or the port "
            "is wrong");

  // NoAnswer outranks Other although it came second. The time-out passed in appears only in this
  // kind of message, here 1500 ms as "1.5 s".
  ConnectAttempts silent;
  silent.Failed("127.0.0.1:9100", ConnectFailure::Other, "Permission denied");
  silent.Failed("127.0.0.2:9100", ConnectFailure::NoAnswer, "no answer");
  EXPECT_EQ(silent.FailureText(1500ms).rfind("no answer in 1.5 s (127.0.0.1:9100: Permission denied; ", 0),
            0u);

  ConnectAttempts other;
  other.Failed("127.0.0.1:9100", ConnectFailure::Other, "Permission denied");
  EXPECT_EQ(other.FailureText(10s), "the connection failed (127.0.0.1:9100: Permission denied)");
}

TEST(NetworkSettings, TimeOutsComeFromTheNetworkSection) {
  // Keys match in either case, and an entry name is stored in capitals: "com2" is found as "COM2".
  // The device stays the text from the file, brackets included, and is not replaced by its parsed
  // address.
  const Settings settings = ParseSettings(
      "[network]\nconnect_timeout = 2.5\nSTALL_TIMEOUT=120\ndrain_timeout = 0.25\n"
      "[ports]\ncom2 = tcp://[::1]:9101\n",
      "settings.ini");
  EXPECT_EQ(settings.network.connect, std::chrono::milliseconds(2500));
  EXPECT_EQ(settings.network.stall, std::chrono::milliseconds(120000));
  EXPECT_EQ(settings.network.drain, std::chrono::milliseconds(250));
  EXPECT_EQ(settings.portDevices.at("COM2"), "tcp://[::1]:9101");

  const NetworkTimeouts defaults = ParseSettings("", "settings.ini").network;
  EXPECT_EQ(defaults.connect, std::chrono::seconds(10));
  EXPECT_EQ(defaults.stall, std::chrono::seconds(60));
  EXPECT_EQ(defaults.drain, std::chrono::seconds(30));

  const struct {
    std::string text;
    std::string message;
  } bad[] = {
      {"[network]\nconnect_timeout = 0\n",
       "settings.ini:2: [network] connect_timeout: expected a number of seconds above 0, got '0'"},
      {"[network]\nstall_timeout = -1\n", "settings.ini:2: [network] stall_timeout: expected a number"},
      {"[network]\ndrain_timeout = 5s\n", "got '5s'"},
      {"[network]\nretries = 3\n",
       "settings.ini:2: [network] retries: unknown key (known: connect_timeout, stall_timeout, "
       "drain_timeout)"},
      {"[ports]\nUSB = tcp://printer:99999\n",
       "settings.ini:2: [ports] USB: tcp://printer:99999: '99999' is not a TCP port (1 to 65535)"},
      // Only short printable excerpts of the file are quoted back.
      {"[network]\nstall_timeout = \x1b[2J\n",
       "stall_timeout: expected a number of seconds above 0, got '\\x1B[2J'"},
      {"[network]\n\x1b]0;x\x07 = 1\n", "[network] \\x1B]0;x\\x07: unknown key"},
      {"[ports]\nUSB = tcp://\x1b[2Jhost\n",
       "[ports] USB: expected tcp://HOST[:PORT], got 'tcp://\\x1B[2Jhost'"},
      {"[ports]\nUSB = tcp://" + std::string(100, 'h') + ":0\n",
       "got 'tcp://" + std::string(26, 'h') + "...'"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.text);
    try {
      ParseSettings(c.text, "settings.ini");
      // Reached only if ParseSettings returned instead of throwing; without it, a bad file that
      // was accepted would pass the test unnoticed.
      ADD_FAILURE() << "accepted";
    } catch (const SettingsError& error) {
      const std::string message = error.what();
      EXPECT_NE(message.find(c.message), std::string::npos) << message;
      EXPECT_EQ(message.find('\x1b'), std::string::npos) << message;
      EXPECT_LT(message.size(), 160u) << message;
    }
  }
  EXPECT_FALSE(ParseTimeoutSeconds("nan"));
  // A well-formed number can still be too large: 1e9 seconds is refused, while 1e3, in the same
  // notation, is accepted below.
  EXPECT_FALSE(ParseTimeoutSeconds("1e9"));
  // A number of seconds is decimal, whatever strtod would also take.
  for (const char* text : {"0x2", "0X10", " 2", "inf", "2 "}) EXPECT_FALSE(ParseTimeoutSeconds(text)) << text;
  EXPECT_EQ(ParseTimeoutSeconds("1e3"), std::chrono::milliseconds(1000000));
  // 0.0001 s is a tenth of a millisecond. It becomes 1 ms and not 0, so a time-out above zero
  // stays above zero.
  EXPECT_EQ(ParseTimeoutSeconds("0.0001"), std::chrono::milliseconds(1));
}

}  // namespace
}  // namespace zelt
