/*
 * Carries a print job to a network printer over one non-blocking Winsock socket. Connect tries the
 * resolved addresses in turn and keeps the first that answers, Write pushes bytes until all are
 * taken or progress stalls, and Finish shuts the sending side and waits for the printer to close.
 * The waits run in short slices so that a stop request is noticed. A failed Write sets broken_,
 * which blocks further writes until the next Connect; failing calls leave their reason in
 * lastError_.
 */
#include "net/win32/win32_tcp_link.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <mstcpip.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <limits>
#include <utility>

#include "net/tcp_failure_text.h"
#include "util/win32/last_error_text.h"

namespace zelt {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Keep-alive probes after 10 s of silence, then every 5 s: a pulled cable ends the
// connection in about 30 s.
constexpr ULONG kKeepIdleMs = 10'000;
constexpr ULONG kKeepIntervalMs = 5'000;
// Waits are cut into slices this long to look at a stop request between them.
constexpr long kWaitSliceMs = 100;

// The member holds the handle as a plain integer, so it is cast back for each Winsock call.
SOCKET AsSocket(std::uintptr_t value) { return static_cast<SOCKET>(value); }

// A deadline already past gives 0, which callers take as expired; a remainder under 1 ms also
// truncates to 0. The upper clamp is needed because long has 32 bits on Windows.
long MillisecondsLeft(SteadyClock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
  return static_cast<long>(std::clamp<long long>(left.count(), 0, std::numeric_limits<long>::max()));
}

// The system's words without the line break it ends them with.
std::string Reason(int code) {
  std::string text = SystemErrorText(static_cast<std::uint32_t>(code));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  // A code the system has no words for still yields something to report, such as "error 12345".
  return text.empty() ? "error " + std::to_string(code) : text;
}

// WSAETIMEDOUT comes either from the deadline in ConnectOne or from the system itself; both count
// as no answer. A stop request is handled by Connect before this is reached.
ConnectFailure Classify(int error) {
  switch (error) {
    case WSAECONNREFUSED: return ConnectFailure::Refused;
    case WSAETIMEDOUT: return ConnectFailure::NoAnswer;
    case WSAENETUNREACH:
    case WSAEHOSTUNREACH:
    case WSAENETDOWN:
    case WSAEHOSTDOWN:
    case WSAEADDRNOTAVAIL:
    case WSAEAFNOSUPPORT: return ConnectFailure::Unreachable;
    default: return ConnectFailure::Other;
  }
}

// The numeric flags avoid a reverse name lookup, which could block, and guarantee that atoi gets
// digits.
std::string AddressText(const sockaddr* address, int length) {
  char host[NI_MAXHOST];
  char port[NI_MAXSERV];
  if (getnameinfo(address, length, host, sizeof host, port, sizeof port, NI_NUMERICHOST | NI_NUMERICSERV) !=
      0) {
    return "?";
  }
  return FormatHostPort(TcpAddress{host, static_cast<std::uint16_t>(std::atoi(port))});
}

// Waits until the socket can be written (or has failed); false when the time ran out.
bool WaitWritable(SOCKET socket, long milliseconds) {
  // Both sets are needed: Winsock reports a failed non-blocking connect in the exception set, not
  // the writable one, so without it a refusal would look like a time-out.
  fd_set writable;
  fd_set failed;
  FD_ZERO(&writable);
  FD_ZERO(&failed);
  FD_SET(socket, &writable);
  FD_SET(socket, &failed);
  // Seconds and microseconds: 1500 ms becomes 1 and 500000. Winsock ignores select's first
  // argument.
  timeval wait{milliseconds / 1000, (milliseconds % 1000) * 1000};
  return select(0, nullptr, &writable, &failed, &wait) > 0;
}

// Also true once the printer has closed its side: recv then returns 0, which is what Finish waits
// for.
bool WaitReadable(SOCKET socket, long milliseconds) {
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(socket, &readable);
  timeval wait{milliseconds / 1000, (milliseconds % 1000) * 1000};
  return select(0, &readable, nullptr, nullptr, &wait) > 0;
}

// 0 when connected, else the Winsock error (WSAETIMEDOUT for no answer in time,
// WSAECANCELLED when a stop was requested).
int ConnectOne(const addrinfo& candidate, std::chrono::milliseconds timeout,
               const std::function<bool()>& stopRequested, SOCKET& out) {
  out = socket(candidate.ai_family, candidate.ai_socktype, candidate.ai_protocol);
  if (out == INVALID_SOCKET) return WSAGetLastError();
  // The socket stays non-blocking after connecting; Write and Finish count on WSAEWOULDBLOCK to
  // keep their own time limits.
  u_long nonBlocking = 1;
  ioctlsocket(out, FIONBIO, &nonBlocking);
  int error = 0;
  if (connect(out, candidate.ai_addr, static_cast<int>(candidate.ai_addrlen)) != 0) {
    error = WSAGetLastError();
    if (error == WSAEWOULDBLOCK) {
      // In slices, so a stop request is seen while the printer does not answer.
      const auto deadline = SteadyClock::now() + timeout;
      for (;;) {
        if (stopRequested()) {
          error = WSAECANCELLED;
          break;
        }
        const long left = MillisecondsLeft(deadline);
        if (left == 0) {
          error = WSAETIMEDOUT;
          break;
        }
        if (!WaitWritable(out, std::min(left, kWaitSliceMs))) continue;
        // Waking up does not prove success, as a failed connect wakes the wait too. SO_ERROR holds
        // the outcome and overwrites the WSAEWOULDBLOCK left in error, with 0 meaning connected.
        int length = sizeof error;
        if (getsockopt(out, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0) {
          error = WSAGetLastError();
        }
        break;
      }
    }
  }
  // The caller owns a socket only when 0 is returned; on failure it is closed here and out is
  // reset.
  if (error != 0) {
    closesocket(out);
    out = INVALID_SOCKET;
  }
  return error;
}

}  // namespace

// Winsock counts startups per process, so only a successful one may be paired with WSACleanup;
// started_ remembers which it was.
Win32TcpLink::Win32TcpLink() {
  WSADATA data;
  started_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

Win32TcpLink::~Win32TcpLink() {
  // The socket has to go before WSACleanup, which may end Winsock for the process.
  Close();
  if (started_) WSACleanup();
}

bool Win32TcpLink::Fail(std::string text) {
  lastError_ = std::move(text);
  return false;
}

bool Win32TcpLink::Connect(const TcpAddress& address, const NetworkTimeouts& timeouts) {
  // Drops any earlier connection and leaves socket_ at kNoSocket, which the check after the loop
  // relies on to tell whether an address answered.
  Close();
  lastError_.clear();
  broken_ = false;
  // Kept because Write needs the stall limit and Finish the drain limit later.
  timeouts_ = timeouts;
  if (!started_) return Fail("Winsock did not start: " + Reason(WSASYSNOTREADY));
  if (IsNeverResolvingName(address.host)) {
    return Fail(DoesNotResolveText(address, "a name under .invalid never resolves"));
  }

  addrinfo hints{};
  // Asks for both IPv4 and IPv6 addresses.
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(address.port);
  if (getaddrinfo(address.host.c_str(), service.c_str(), &hints, &found) != 0) {
    return Fail(DoesNotResolveText(address, Reason(WSAGetLastError())));
  }

  ConnectAttempts attempts;
  // Each address gets the whole connect time-out, so three silent ones at 10 s each take about 30
  // s.
  for (const addrinfo* candidate = found; candidate != nullptr; candidate = candidate->ai_next) {
    SOCKET connected = INVALID_SOCKET;
    const int error = ConnectOne(
        *candidate, timeouts.connect, [this] { return StopRequested(); }, connected);
    if (error == 0) {
      socket_ = static_cast<std::uintptr_t>(connected);
      break;
    }
    // A stop ends the whole call instead of moving on to the next address; the list must be freed
    // on this path too.
    if (error == WSAECANCELLED) {
      freeaddrinfo(found);
      return Fail(kStoppedText);
    }
    attempts.Failed(AddressText(candidate->ai_addr, static_cast<int>(candidate->ai_addrlen)), Classify(error),
                    error == WSAETIMEDOUT ? std::string("no answer") : Reason(error));
  }
  // The candidates point into this list, so it is freed only after the last of them has been used.
  freeaddrinfo(found);
  if (socket_ == kNoSocket) return Fail(attempts.FailureText(timeouts.connect));
  SetOptions();
  return true;
}

// Each option is a refinement: a system without one still sends the job.
void Win32TcpLink::SetOptions() {
  const SOCKET socket = AsSocket(socket_);
  const BOOL on = TRUE;
  setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
  setsockopt(socket, SOL_SOCKET, SO_KEEPALIVE, reinterpret_cast<const char*>(&on), sizeof on);
  // The fields are on/off, the idle time before the first probe and the interval between probes,
  // both in milliseconds.
  tcp_keepalive keepAlive{1, kKeepIdleMs, kKeepIntervalMs};
  DWORD returned = 0;
  WSAIoctl(socket, SIO_KEEPALIVE_VALS, &keepAlive, sizeof keepAlive, nullptr, 0, &returned, nullptr, nullptr);
}

// Gives the numeric address of the peer, not the name that was asked for, and an empty string when
// there is no connection.
std::string Win32TcpLink::ConnectedAddress() const {
  sockaddr_storage peer{};
  int length = sizeof peer;
  if (socket_ == kNoSocket ||
      getpeername(AsSocket(socket_), reinterpret_cast<sockaddr*>(&peer), &length) != 0) {
    return {};
  }
  return AddressText(reinterpret_cast<const sockaddr*>(&peer), length);
}

bool Win32TcpLink::Write(const std::uint8_t* data, std::size_t count) {
  lastWriteAccepted_ = 0;
  // After a failed write the job has a gap, so later bytes are refused rather than sent behind it.
  if (socket_ == kNoSocket || broken_) return Fail(WriteFailedText(0, count, Reason(WSAENOTCONN)));
  std::size_t done = 0;
  // The stall limit runs from the last accepted bytes, not from the start of the call: with a 30 s
  // limit and progress at 12 s, the write fails at 42 s. A slow job that keeps moving is not cut
  // off.
  auto lastProgress = SteadyClock::now();
  while (done < count) {
    // send takes its length as an int, so each call offers at most 1 MiB; 2.5 MiB needs at least
    // three calls.
    const int chunk = static_cast<int>(std::min<std::size_t>(count - done, 1 << 20));
    const int sent = send(AsSocket(socket_), reinterpret_cast<const char*>(data + done), chunk, 0);
    if (sent > 0) {
      done += static_cast<std::size_t>(sent);
      // Updated after each send so that LastWriteAccepted() is right even when a later one fails.
      lastWriteAccepted_ = done;
      lastProgress = SteadyClock::now();
      continue;
    }
    // A send of 0 sets no error code, so it is reported as a reset connection.
    const int error = sent == 0 ? WSAECONNRESET : WSAGetLastError();
    if (error == WSAEINTR) continue;
    if (error == WSAEWOULDBLOCK) {
      const long left = MillisecondsLeft(lastProgress + timeouts_.stall);
      if (left == 0) {
        broken_ = true;
        // No PrinterAnswer is passed, so the text takes its Unknown form.
        return Fail(WriteFailedText(done, count, StalledText(timeouts_.stall)));
      }
      if (StopRequested()) {
        broken_ = true;
        return Fail(WriteFailedText(done, count, kStoppedText));
      }
      // The result does not matter: the loop calls send again either way, and send reports any
      // error.
      WaitWritable(AsSocket(socket_), std::min(left, kWaitSliceMs));  // slices: a stop request is seen
      continue;
    }
    broken_ = true;
    return Fail(WriteFailedText(done, count, ConnectionLostText(Reason(error))));
  }
  return true;
}

bool Win32TcpLink::Finish() {
  if (socket_ == kNoSocket) return true;
  // Write has already reported the failure, so nothing is waited for and lastError_ keeps its
  // reason.
  if (broken_) {
    Close();
    return true;
  }
  const SOCKET socket = AsSocket(socket_);
  std::string failure;
  bool closedByPrinter = false;
  // Queued bytes still go out, followed by the end of the stream. Receiving stays open, since the
  // printer's own close is the sign awaited below.
  if (shutdown(socket, SD_SEND) != 0) {
    failure = ConnectionLostText(Reason(WSAGetLastError()));
  } else {
    // One deadline for the whole wait; data the printer sends is thrown away and does not extend
    // it.
    const auto deadline = SteadyClock::now() + timeouts_.drain;
    for (;;) {
      const long left = MillisecondsLeft(deadline);
      if (left == 0) break;
      if (StopRequested()) {
        failure = kStoppedText;
        break;
      }
      if (!WaitReadable(socket, std::min(left, kWaitSliceMs))) continue;
      char discard[512];
      const int got = recv(socket, discard, sizeof discard, 0);
      if (got == 0) {
        closedByPrinter = true;
        break;
      }
      // These two codes mean only that nothing could be read yet, so the wait goes on; other
      // errors end it.
      if (got < 0 && WSAGetLastError() != WSAEWOULDBLOCK && WSAGetLastError() != WSAEINTR) {
        failure = ConnectionLostText(Reason(WSAGetLastError()));
        break;
      }
    }
  }
  // The socket is closed whatever the outcome; the system's reason was turned into text
  // beforehand.
  Close();
  if (!failure.empty()) return Fail("before every byte was acknowledged, " + failure);
  // Reached with no failure and no close when the drain time has run out.
  if (!closedByPrinter) {
    return Fail("the printer did not close the connection within " + SecondsText(timeouts_.drain) +
                " of the end of the job, so it cannot be told that every byte arrived "
                "(--drain-timeout, drain_timeout in [network])");
  }
  return true;
}

void Win32TcpLink::Close() {
  if (socket_ == kNoSocket) return;
  // A job cut by a stop request resets its connection: what the printer has not taken
  // yet is dropped, rather than arriving after the stop and ending as a whole job.
  if (StopRequested()) {
    // Linger on with zero seconds makes closesocket discard unsent data and reset the connection.
    // The stop callback is asked here, also from the destructor while a socket is open, so
    // whatever it refers to must outlive the link.
    const linger abortive{1, 0};
    setsockopt(AsSocket(socket_), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abortive),
               sizeof abortive);
  }
  closesocket(AsSocket(socket_));
  // Makes a second Close, such as the destructor's after Finish, do nothing.
  socket_ = kNoSocket;
}

std::unique_ptr<TcpLink> MakeSystemTcpLink() { return std::make_unique<Win32TcpLink>(); }

}  // namespace zelt
