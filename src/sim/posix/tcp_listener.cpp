/*
 * Serves senders one after another on a listening socket. Fd gives the open connection, or the
 * listener when there is none, and Read makes the same choice: it receives on the one or accepts
 * on the other, so the caller waits for Fd to be readable first. Ending a connection sets
 * connection_ back to -1, which turns the next wait to the listener. Vanish and Appear close and
 * reopen the port, with bound_ keeping the address.
 */
#include "sim/posix/tcp_listener.h"

#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace zelt::sim {
namespace {

// The error is passed in because calls made between the failure and the report, such as close, may
// change errno.
std::runtime_error Failure(const std::string& what, int error) {
  return std::runtime_error(what + ": " + std::strerror(error));
}

std::string AddressText(const sockaddr_storage& address, socklen_t length) {
  char host[NI_MAXHOST];
  char port[NI_MAXSERV];
  if (getnameinfo(reinterpret_cast<const sockaddr*>(&address), length, host, sizeof host, port, sizeof port,
                  NI_NUMERICHOST | NI_NUMERICSERV) != 0) {
    return "?";
  }
  return FormatHostPort(TcpAddress{host, static_cast<std::uint16_t>(std::atoi(port))});
}

void Tell(const std::string& text) {
  std::fprintf(stderr, "zelt-printer-sim: %s\n", text.c_str());
  std::fflush(stderr);
}

}  // namespace

// The buffer size must be known before Listen applies it. Dividing by 10 and by 4 takes 921600
// baud to 23040 bytes, while 115200 gives 2880 and is raised to 4096. When port 0 is asked for,
// the system picks one; getsockname finds it and bound_ keeps it, so Appear returns to that port.
TcpListener::TcpListener(const TcpAddress& address, long baud) {
  // A few hundred milliseconds of the line, so the sender waits as on a slow printer.
  if (baud > 0) receiveBuffer_ = static_cast<int>(std::max<long>(4096, baud / 10 / 4));
  Listen(address);
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  getsockname(listener_, reinterpret_cast<sockaddr*>(&bound), &length);
  where_ = AddressText(bound, length);
  bound_ = address;
  if (const auto port = ParseListenAddress(where_, address.host).address) bound_.port = port->port;
}

// Tries each address the host resolves to until one can be bound; if none can, the error thrown is
// that of the last attempt. listener_ must be below zero on entry, or the loop does not run.
void TcpListener::Listen(const TcpAddress& address) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(address.port);
  const int status = getaddrinfo(address.host.c_str(), service.c_str(), &hints, &found);
  if (status != 0) {
    throw std::runtime_error("cannot listen on " + FormatHostPort(address) + ": " + gai_strerror(status));
  }
  int error = 0;
  for (const addrinfo* candidate = found; candidate != nullptr && listener_ < 0;
       candidate = candidate->ai_next) {
    const int fd =
        socket(candidate->ai_family, candidate->ai_socktype | SOCK_CLOEXEC, candidate->ai_protocol);
    if (fd < 0) {
      error = errno;
      continue;
    }
    const int on = 1;
    // Lets Appear bind the same port while earlier connections still linger in the system.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // Set before listening, so every accepted connection has it from its first byte.
    if (receiveBuffer_ > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer_, sizeof receiveBuffer_);
    if (bind(fd, candidate->ai_addr, candidate->ai_addrlen) != 0 || listen(fd, 4) != 0) {
      error = errno;
      close(fd);
      continue;
    }
    listener_ = fd;
  }
  freeaddrinfo(found);
  if (listener_ < 0) throw Failure("cannot listen on " + FormatHostPort(address), error);
}

TcpListener::~TcpListener() {
  KeepEndedConnections(false);
  if (connection_ >= 0) close(connection_);
  if (listener_ >= 0) close(listener_);
}

void TcpListener::Vanish() {
  if (connection_ >= 0) EndConnection();
  if (listener_ >= 0) close(listener_);
  listener_ = -1;
  Tell("stopped listening on " + where_);
}

void TcpListener::Appear() {
  if (listener_ >= 0) return;
  Listen(bound_);
  Tell("listening again on " + where_);
}

// The poll with a zero timeout keeps this from blocking in accept. The old connection is ended
// before Accept, which overwrites connection_ and would lose its descriptor.
bool TcpListener::TakeWaitingConnection() {
  if (listener_ < 0) return false;
  pollfd waiting{listener_, POLLIN, 0};
  if (poll(&waiting, 1, 0) <= 0) return false;
  if (connection_ >= 0) EndConnection();
  Accept();
  return connection_ >= 0;
}

// Closes the socket even while ended connections are being kept, since one held open would send no
// reset.
void TcpListener::ResetConnection() {
  if (connection_ < 0) return;
  // No lingering: the close sends a reset instead of the end of stream.
  const linger abortive{1, 0};
  setsockopt(connection_, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
  close(connection_);
  connection_ = -1;
  Tell("connection " + std::to_string(connections_) + " reset after " + std::to_string(bytes_) + " bytes");
}

void TcpListener::KeepEndedConnections(bool keep) {
  keepEnded_ = keep;
  if (keep) return;
  for (const int fd : kept_) close(fd);
  kept_.clear();
}

void TcpListener::Accept() {
  sockaddr_storage peer{};
  socklen_t length = sizeof peer;
  connection_ = accept4(listener_, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
  if (connection_ < 0) return;  // the caller's next wait tries again
  peer_ = AddressText(peer, length);
  bytes_ = 0;
  ++connections_;
  Tell("connection " + std::to_string(connections_) + " from " + peer_);
}

// The sender has ended its stream; closing at once tells it every byte was taken.
void TcpListener::EndConnection() {
  // While the socket is held, the sender gets no close in answer to its end of stream;
  // KeepEndedConnections(false) closes it later.
  if (keepEnded_) {
    kept_.push_back(connection_);
    connection_ = -1;
    Tell("connection " + std::to_string(connections_) + " ended after " + std::to_string(bytes_) +
         " bytes; not closing it");
    return;
  }
  close(connection_);
  connection_ = -1;
  Tell("connection " + std::to_string(connections_) + " closed after " + std::to_string(bytes_) + " bytes");
}

// Returns 0 for a new connection, an interruption and an end alike, so 0 does not mean that the
// input is over. Errors are told on standard error and do not reach the caller.
ssize_t TcpListener::Read(std::uint8_t* buffer, std::size_t size) {
  if (connection_ < 0) {
    Accept();
    return 0;
  }
  const ssize_t got = recv(connection_, buffer, size, 0);
  if (got > 0) {
    bytes_ += static_cast<std::uint64_t>(got);
    return got;
  }
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return 0;
  if (got < 0) Tell("connection " + std::to_string(connections_) + ": " + std::strerror(errno));
  EndConnection();  // its end, or a reset: the next sender may come
  return 0;
}

}  // namespace zelt::sim
