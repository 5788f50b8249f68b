#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "net/tcp_device.h"

namespace zelt {

// How a connection attempt to one address ended, as the OS layer classifies its error.
enum class ConnectFailure { Refused, NoAnswer, Unreachable, Other };

// "10 s", "0.5 s".
std::string SecondsText(std::chrono::milliseconds duration);

// The texts a network printer's failures are told in; `reason` is the system's words.
std::string DoesNotResolveText(const TcpAddress& address, const std::string& reason);
std::string ConnectFailureText(ConnectFailure kind, std::chrono::milliseconds timeout,
                               const std::string& reasons);

// The addresses a name resolved to that did not connect, tried in turn: the message
// names the most telling failure (a refusal proves a host is there, no answer comes
// before a missing route) and lists every address with the system's reason.
class ConnectAttempts {
 public:
  void Failed(const std::string& address, ConnectFailure kind, const std::string& reason);
  std::string FailureText(std::chrono::milliseconds connectTimeout) const;

 private:
  ConnectFailure worst_ = ConnectFailure::Other;
  bool anyFailure_ = false;
  std::string reasons_;
};

// Whether a printer that stopped taking bytes still answers: a printer that is on but
// takes no data (out of paper, cover open) keeps answering the system's probes; a pulled
// cable or a printer switched off answers nothing.
enum class PrinterAnswer { Unknown, Answers, Silent };

std::string StalledText(std::chrono::milliseconds stall, PrinterAnswer answer = PrinterAnswer::Unknown);
// The system gave up on a printer that acknowledged nothing for `limit`.
std::string NoAnswerText(std::chrono::milliseconds limit);
std::string ConnectionLostText(const std::string& reason);
std::string NotAcknowledgedText(std::size_t unacknowledged, std::chrono::milliseconds drain,
                                PrinterAnswer answer = PrinterAnswer::Unknown);
constexpr const char* kStoppedText = "stopped on request";
std::string WriteFailedText(std::size_t done, std::size_t count, const std::string& why);

}  // namespace zelt
