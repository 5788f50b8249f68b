/*
 * Words the failures of a network printer for the user, so that the socket code only has to
 * classify an error and pass the system's reason. ConnectAttempts collects one entry per address
 * tried and picks the kind that decides the sentence; the other functions build their text from
 * their arguments alone. The results nest: a stall or lost-connection text becomes the `why` of
 * WriteFailedText. Option names appear inside the sentences, so renaming an option means changing
 * them here too.
 */
#include "net/tcp_failure_text.h"

#include <cstdio>

namespace zelt {

std::string SecondsText(std::chrono::milliseconds duration) {
  // The count's type varies between libraries; long long matches the %lld below.
  const long long ms = duration.count();
  char text[32];
  if (ms % 1000 == 0) {
    std::snprintf(text, sizeof text, "%lld s", ms / 1000);
  } else {
    // %g drops trailing zeros, so 500 ms reads "0.5 s" and 2250 ms "2.25 s". It keeps six
    // significant digits.
    std::snprintf(text, sizeof text, "%g s", static_cast<double>(ms) / 1000.0);
  }
  return text;
}

std::string DoesNotResolveText(const TcpAddress& address, const std::string& reason) {
  return "the name " + address.host + " does not resolve (" + reason +
         "); check the printer's name, or give its IP address";
}

// The time-out is used only for NoAnswer. Other leaves the switch and gets the general sentence at
// the end.
std::string ConnectFailureText(ConnectFailure kind, std::chrono::milliseconds timeout,
                               const std::string& reasons) {
  switch (kind) {
    case ConnectFailure::Refused:
      return "the printer refused the connection (" + reasons +
             "); it may be busy with another job, or the port is wrong";
    case ConnectFailure::NoAnswer:
      return "no answer in " + SecondsText(timeout) + " (" + reasons +
             "); check that the printer is on and on the network, or allow more time "
             "(--connect-timeout, connect_timeout in [network])";
    case ConnectFailure::Unreachable:
      return "the printer cannot be reached (" + reasons + "); check its address and the network";
    case ConnectFailure::Other: break;
  }
  return "the connection failed (" + reasons + ")";
}

namespace {

// Higher numbers win in ConnectAttempts::Failed, so a new kind needs its place in this order;
// otherwise it ranks with Other at 0.
int Rank(ConnectFailure kind) {
  switch (kind) {
    case ConnectFailure::Refused: return 3;
    case ConnectFailure::NoAnswer: return 2;
    case ConnectFailure::Unreachable: return 1;
    case ConnectFailure::Other: break;
  }
  return 0;
}

}  // namespace

void ConnectAttempts::Failed(const std::string& address, ConnectFailure kind, const std::string& reason) {
  // Only a strictly higher rank replaces the kind, so equals keep the earlier one. Unreachable,
  // then Refused, then NoAnswer ends as Refused (1, 3, then 2).
  if (!anyFailure_ || Rank(kind) > Rank(worst_)) worst_ = kind;
  anyFailure_ = true;
  if (!reasons_.empty()) reasons_ += "; ";
  reasons_ += address + ": " + reason;
}

std::string ConnectAttempts::FailureText(std::chrono::milliseconds connectTimeout) const {
  return ConnectFailureText(worst_, connectTimeout, reasons_);
}

// Silent has a sentence of its own, since paper or a cover would be the wrong thing to check;
// Answers and Unknown share the other one.
std::string StalledText(std::chrono::milliseconds stall, PrinterAnswer answer) {
  if (answer == PrinterAnswer::Silent) {
    return "the printer stopped answering: nothing was acknowledged for " + SecondsText(stall) +
           " (a pulled cable, or the printer switched off? --stall-timeout, stall_timeout in [network])";
  }
  // Each variant opens a parenthesis that the last literal of the return closes, so edit them
  // together.
  const char* why = answer == PrinterAnswer::Answers
                        ? " while it still answers (out of paper, cover open or paused? "
                        : " (is it out of paper or paused? ";
  return "the printer stopped taking data: nothing went out for " + SecondsText(stall) + why +
         "--stall-timeout, stall_timeout in [network])";
}

std::string NoAnswerText(std::chrono::milliseconds limit) {
  return "the printer stopped answering: no acknowledgement for " + SecondsText(limit) +
         " (a pulled cable, or the printer switched off?)";
}

std::string ConnectionLostText(const std::string& reason) {
  return "the printer closed or lost the connection (" + reason + ")";
}

std::string NotAcknowledgedText(std::size_t unacknowledged, std::chrono::milliseconds drain,
                                PrinterAnswer answer) {
  std::string text = "the printer did not acknowledge the last " + std::to_string(unacknowledged) +
                     " bytes within " + SecondsText(drain) + " (--drain-timeout, drain_timeout in [network])";
  // Unknown adds no clause, so the text claims nothing about the printer's state; the closing
  // warning follows in all cases.
  if (answer == PrinterAnswer::Answers) {
    text += "; it still answers but takes no data (out of paper, cover open or paused?)";
  } else if (answer == PrinterAnswer::Silent) {
    text += "; it does not answer (a pulled cable, or the printer switched off?)";
  }
  return text + "; the job may be incomplete";
}

// `why` is itself a finished text, as in "write failed after 4096 of 10000 bytes: stopped on
// request".
std::string WriteFailedText(std::size_t done, std::size_t count, const std::string& why) {
  return "write failed after " + std::to_string(done) + " of " + std::to_string(count) + " bytes: " + why;
}

}  // namespace zelt
