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
#include <optional>
#include <utility>

#include "net/tcp_failure_text.h"

namespace zelt {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Keep-alive probes after 10 s of silence, every 5 s, 4 unanswered end the connection;
// unacknowledged data ends it after 30 s: a pulled cable fails the job in about 30 s.
constexpr int kKeepIdleSeconds = 10;
constexpr int kKeepIntervalSeconds = 5;
constexpr int kKeepCount = 4;
constexpr unsigned kUserTimeoutMs = 30'000;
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

// One attempt: 0 when connected (fd set), else the errno (ETIMEDOUT for no answer in time).
int ConnectOne(const addrinfo& candidate, std::chrono::milliseconds timeout, int& fd) {
  fd = socket(candidate.ai_family, candidate.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
              candidate.ai_protocol);
  if (fd < 0) return errno;
  if (connect(fd, candidate.ai_addr, candidate.ai_addrlen) == 0) return 0;
  int error = errno;
  if (error == EINPROGRESS || error == EINTR) {
    const auto deadline = SteadyClock::now() + timeout;
    for (;;) {
      pollfd wait{fd, POLLOUT, 0};
      const int ready = poll(&wait, 1, MillisecondsLeft(deadline));
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0) {
        error = errno;
        break;
      }
      if (ready == 0) {
        error = ETIMEDOUT;
        break;
      }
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

PosixTcpLink::~PosixTcpLink() { Close(); }

bool PosixTcpLink::Fail(std::string text) {
  lastError_ = std::move(text);
  return false;
}

bool PosixTcpLink::Connect(const TcpAddress& address, const NetworkTimeouts& timeouts) {
  Close();
  lastError_.clear();
  broken_ = false;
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
    const int error = ConnectOne(*candidate, timeouts.connect, fd);
    if (error == 0) {
      fd_ = fd;
      break;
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
  setsockopt(fd_, IPPROTO_TCP, TCP_USER_TIMEOUT, &kUserTimeoutMs, sizeof kUserTimeoutMs);
#endif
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
      if (left == 0) {
        broken_ = true;
        return Fail(WriteFailedText(done, count, StalledText(timeouts_.stall)));
      }
      if (StopRequested()) {
        broken_ = true;
        return Fail(WriteFailedText(done, count, kStoppedText));
      }
      pollfd wait{fd_, POLLOUT, 0};
      poll(&wait, 1, std::min(left, kWaitSliceMs));  // errors show in the next send
      continue;
    }
    broken_ = true;
    const std::string why = error == ETIMEDOUT
                                ? std::string("the printer stopped answering: no acknowledgement for ") +
                                      SecondsText(std::chrono::milliseconds(kUserTimeoutMs)) +
                                      " (a pulled cable, or the printer switched off?) (" +
                                      std::strerror(error) + ")"
                                : ConnectionLostText(std::strerror(error));
    return Fail(WriteFailedText(done, count, why));
  }
  return true;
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
  Close();
  if (!drained.failure.empty()) {
    return Fail("before every byte was acknowledged, " + drained.failure);
  }
  if (!drained.acknowledged) return Fail(NotAcknowledgedText(drained.unacknowledged, timeouts_.drain));
  return true;
}

PosixTcpLink::Drained PosixTcpLink::DrainAfterShutdown() {
  Drained drained;
  const auto deadline = SteadyClock::now() + timeouts_.drain;
  bool peerClosed = false;
  for (;;) {
    // No unacknowledged bytes (our end-of-stream included): the printer has it all.
    // Where the system cannot tell, only the printer's close says so.
    if (const std::optional<std::size_t> queued = UnacknowledgedBytes(fd_)) {
      drained.unacknowledged = *queued;
      if (*queued == 0) break;
    } else if (peerClosed) {
      break;
    }
    const int left = MillisecondsLeft(deadline);
    if (left == 0) return drained;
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
  close(fd_);
  fd_ = -1;
}

std::unique_ptr<TcpLink> MakeSystemTcpLink() { return std::make_unique<PosixTcpLink>(); }

}  // namespace zelt
