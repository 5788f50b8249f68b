#include "net/posix/posix_tcp_link.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/sockios.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <utility>

#include "net/tcp_failure_text.h"

namespace zelt {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Keep-alive probes after 10 s of silence, every 5 s, 4 unanswered end the connection:
// an idle connection to a pulled cable ends in about 30 s.
constexpr int kKeepIdleSeconds = 10;
constexpr int kKeepIntervalSeconds = 5;
constexpr int kKeepCount = 4;
// How often the drain looks at what is still unacknowledged.
constexpr int kDrainPollMs = 10;
// Waits are cut into slices this long to look at a stop request between them.
constexpr int kWaitSliceMs = 100;

// Bytes the peer has not acknowledged yet; nullopt where the system cannot tell.
std::optional<std::size_t> UnacknowledgedBytes(int fd) {
#if defined(SIOCOUTQ)
  int queued = 0;
  if (ioctl(fd, SIOCOUTQ, &queued) == 0) return static_cast<std::size_t>(queued);
#else
  (void)fd;
#endif
  return std::nullopt;
}

// A printer that is on but takes no data answers the system's probes of its shut
// window: an acknowledgement came after the last byte it took. One that is gone has
// sent none since.
PrinterAnswer AnswerSince(int fd, SteadyClock::time_point lastProgress) {
#if defined(TCP_INFO)
  tcp_info info{};
  socklen_t length = sizeof info;
  if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) == 0) {
    // The system counts in clock ticks; the first probe goes out no sooner than 200 ms.
    constexpr long long kTickSlackMs = 50;
    const long long sinceProgress =
        std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - lastProgress).count();
    return info.tcpi_last_ack_recv + kTickSlackMs < sinceProgress ? PrinterAnswer::Answers
                                                                  : PrinterAnswer::Silent;
  }
#else
  (void)fd;
  (void)lastProgress;
#endif
  return PrinterAnswer::Unknown;
}

int MillisecondsLeft(SteadyClock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
  return static_cast<int>(std::max<long long>(0, left.count()));
}

ConnectFailure Classify(int error) {
  switch (error) {
    case ECONNREFUSED: return ConnectFailure::Refused;
    case ETIMEDOUT: return ConnectFailure::NoAnswer;
    case ENETUNREACH:
    case EHOSTUNREACH:
    case ENETDOWN:
    case EHOSTDOWN:
    case EADDRNOTAVAIL:
    case EAFNOSUPPORT: return ConnectFailure::Unreachable;
    default: return ConnectFailure::Other;
  }
}

std::string AddressText(const sockaddr* address, socklen_t length) {
  char host[NI_MAXHOST];
  char port[NI_MAXSERV];
  if (getnameinfo(address, length, host, sizeof host, port, sizeof port, NI_NUMERICHOST | NI_NUMERICSERV) !=
      0) {
    return "?";
  }
  TcpAddress shown{host, static_cast<std::uint16_t>(std::atoi(port))};
  return FormatHostPort(shown);
}

// One attempt: 0 when connected (fd set), else the errno (ETIMEDOUT for no answer in
// time, ECANCELED when a stop was requested).
int ConnectOne(const addrinfo& candidate, std::chrono::milliseconds timeout,
               const std::function<bool()>& stopRequested, int& fd) {
  fd = socket(candidate.ai_family, candidate.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
              candidate.ai_protocol);
  if (fd < 0) return errno;
  if (connect(fd, candidate.ai_addr, candidate.ai_addrlen) == 0) return 0;
  int error = errno;
  if (error == EINPROGRESS || error == EINTR) {
    const auto deadline = SteadyClock::now() + timeout;
    for (;;) {
      if (stopRequested()) {
        error = ECANCELED;
        break;
      }
      const int left = MillisecondsLeft(deadline);
      if (left == 0) {
        error = ETIMEDOUT;
        break;
      }
      pollfd wait{fd, POLLOUT, 0};
      const int ready = poll(&wait, 1, std::min(left, kWaitSliceMs));
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0) {
        error = errno;
        break;
      }
      if (ready == 0) continue;
      socklen_t length = sizeof error;
      if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
      break;
    }
  }
  if (error != 0) {
    close(fd);
    fd = -1;
  }
  return error;
}

}  // namespace

PosixTcpLink::PosixTcpLink(std::chrono::milliseconds unansweredLimit) : unansweredLimit_(unansweredLimit) {}

PosixTcpLink::~PosixTcpLink() { Close(); }

bool PosixTcpLink::Fail(std::string text) {
  lastError_ = std::move(text);
  return false;
}

bool PosixTcpLink::Connect(const TcpAddress& address, const NetworkTimeouts& timeouts) {
  Close();
  lastError_.clear();
  broken_ = false;
  unacknowledged_ = 0;
  timeouts_ = timeouts;
  if (IsNeverResolvingName(address.host)) {
    return Fail(DoesNotResolveText(address, "a name under .invalid never resolves"));
  }

  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(address.port);
  const int status = getaddrinfo(address.host.c_str(), service.c_str(), &hints, &found);
  if (status != 0) {
    return Fail(
        DoesNotResolveText(address, status == EAI_SYSTEM ? std::strerror(errno) : gai_strerror(status)));
  }

  ConnectAttempts attempts;
  for (const addrinfo* candidate = found; candidate != nullptr; candidate = candidate->ai_next) {
    int fd = -1;
    const int error = ConnectOne(
        *candidate, timeouts.connect, [this] { return StopRequested(); }, fd);
    if (error == 0) {
      fd_ = fd;
      break;
    }
    if (error == ECANCELED) {
      freeaddrinfo(found);
      return Fail(kStoppedText);
    }
    attempts.Failed(AddressText(candidate->ai_addr, candidate->ai_addrlen), Classify(error),
                    error == ETIMEDOUT ? "no answer" : std::strerror(error));
  }
  freeaddrinfo(found);
  if (fd_ < 0) return Fail(attempts.FailureText(timeouts.connect));
  SetOptions();
  return true;
}

// Each option is a refinement: a system without one still sends the job.
void PosixTcpLink::SetOptions() {
  const int on = 1;
  setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  setsockopt(fd_, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
#if defined(TCP_KEEPIDLE)
  setsockopt(fd_, IPPROTO_TCP, TCP_KEEPIDLE, &kKeepIdleSeconds, sizeof kKeepIdleSeconds);
#endif
  setsockopt(fd_, IPPROTO_TCP, TCP_KEEPINTVL, &kKeepIntervalSeconds, sizeof kKeepIntervalSeconds);
  setsockopt(fd_, IPPROTO_TCP, TCP_KEEPCNT, &kKeepCount, sizeof kKeepCount);
#if defined(TCP_USER_TIMEOUT)
  // The system's limit on unacknowledged data also cuts the probing of a shut window, so
  // it must not end a printer that answers but takes no data before the stall or drain
  // time-out the user gave has.
  const unsigned userTimeoutMs = static_cast<unsigned>(UserTimeout().count());
  setsockopt(fd_, IPPROTO_TCP, TCP_USER_TIMEOUT, &userTimeoutMs, sizeof userTimeoutMs);
#endif
}

std::chrono::milliseconds PosixTcpLink::UserTimeout() const {
  // Past the user's time-outs by a margin: their end comes first and says which it is.
  constexpr std::chrono::milliseconds kMargin{5'000};
  return std::max(unansweredLimit_, std::max(timeouts_.stall, timeouts_.drain) + kMargin);
}

void PosixTcpLink::NoteUnacknowledged(bool afterShutdown) {
  const std::size_t queued = UnacknowledgedBytes(fd_).value_or(0);
  // Our end of stream counts in the system's figure once sent; it is no byte of the job.
  unacknowledged_ = afterShutdown && queued > 0 ? queued - 1 : queued;
}

bool PosixTcpLink::Write(const std::uint8_t* data, std::size_t count) {
  lastWriteAccepted_ = 0;
  if (fd_ < 0 || broken_) return Fail(WriteFailedText(0, count, std::strerror(ENOTCONN)));
  std::size_t done = 0;
  auto lastProgress = SteadyClock::now();
  while (done < count) {
    const ssize_t sent = send(fd_, data + done, count - done, MSG_NOSIGNAL);
    if (sent > 0) {
      done += static_cast<std::size_t>(sent);
      lastWriteAccepted_ = done;
      lastProgress = SteadyClock::now();
      continue;
    }
    const int error = sent == 0 ? EIO : errno;
    if (error == EINTR) continue;
    if (error == EAGAIN || error == EWOULDBLOCK) {
      const int left = MillisecondsLeft(lastProgress + timeouts_.stall);
      if (left == 0)
        return FailWrite(done, count, StalledText(timeouts_.stall, AnswerSince(fd_, lastProgress)));
      if (StopRequested()) return FailWrite(done, count, kStoppedText);
      pollfd wait{fd_, POLLOUT, 0};
      poll(&wait, 1, std::min(left, kWaitSliceMs));  // errors show in the next send
      continue;
    }
    return FailWrite(done, count,
                     error == ETIMEDOUT ? NoAnswerText(UserTimeout()) + " (" + std::strerror(error) + ")"
                                        : ConnectionLostText(std::strerror(error)));
  }
  return true;
}

// The count told is what the printer acknowledged of this write: the system's figure
// stays readable after a reset.
bool PosixTcpLink::FailWrite(std::size_t done, std::size_t count, const std::string& why) {
  broken_ = true;
  NoteUnacknowledged();
  return Fail(WriteFailedText(done - std::min(done, unacknowledged_), count, why));
}

bool PosixTcpLink::Finish() {
  if (fd_ < 0) return true;
  if (broken_) {
    Close();
    return true;  // the write that failed has been reported
  }
  Drained drained;
  if (shutdown(fd_, SHUT_WR) != 0) {
    drained.failure = ConnectionLostText(std::strerror(errno));
  } else {
    drained = DrainAfterShutdown();
  }
  if (!drained.acknowledged) NoteUnacknowledged(true);
  Close();
  if (!drained.failure.empty()) {
    return Fail("before every byte was acknowledged, " + drained.failure);
  }
  if (!drained.acknowledged) {
    return Fail(NotAcknowledgedText(drained.unacknowledged, timeouts_.drain, drained.answer));
  }
  return true;
}

PosixTcpLink::Drained PosixTcpLink::DrainAfterShutdown() {
  Drained drained;
  auto lastProgress = SteadyClock::now();
  const auto deadline = lastProgress + timeouts_.drain;
  bool peerClosed = false;
  for (bool first = true;; first = false) {
    // No unacknowledged bytes (our end-of-stream included): the printer has it all.
    // Where the system cannot tell, only the printer's close says so.
    if (const std::optional<std::size_t> queued = UnacknowledgedBytes(fd_)) {
      if (!first && *queued < drained.unacknowledged) lastProgress = SteadyClock::now();
      drained.unacknowledged = *queued;
      if (*queued == 0) break;
    } else if (peerClosed) {
      break;
    }
    const int left = MillisecondsLeft(deadline);
    if (left == 0) {
      drained.answer = AnswerSince(fd_, lastProgress);
      return drained;
    }
    if (StopRequested()) {
      drained.failure = kStoppedText;
      return drained;
    }
    if (peerClosed) {
      poll(nullptr, 0, std::min(left, kDrainPollMs));  // only acknowledgements to wait for
      continue;
    }
    pollfd wait{fd_, POLLIN, 0};
    const int ready = poll(&wait, 1, std::min(left, kDrainPollMs));
    if (ready > 0 && (wait.revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      // Whatever the printer says is not read by a job; its end of stream is.
      char discard[512];
      const ssize_t got = recv(fd_, discard, sizeof discard, MSG_DONTWAIT);
      if (got == 0) {
        peerClosed = true;
      } else if (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        drained.failure = ConnectionLostText(std::strerror(errno));
        return drained;
      }
    }
  }
  drained.acknowledged = true;
  return drained;
}

std::string PosixTcpLink::ConnectedAddress() const {
  sockaddr_storage peer{};
  socklen_t length = sizeof peer;
  if (fd_ < 0 || getpeername(fd_, reinterpret_cast<sockaddr*>(&peer), &length) != 0) return {};
  return AddressText(reinterpret_cast<const sockaddr*>(&peer), length);
}

void PosixTcpLink::Close() {
  if (fd_ < 0) return;
  // A job cut by a stop request resets its connection: what the printer has not taken
  // yet is dropped, rather than arriving after the stop and ending as a whole job.
  if (StopRequested()) {
    const linger abortive{1, 0};
    setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
  }
  close(fd_);
  fd_ = -1;
}

std::unique_ptr<TcpLink> MakeSystemTcpLink() { return std::make_unique<PosixTcpLink>(); }

}  // namespace zelt
