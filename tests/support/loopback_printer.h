#pragma once

// Network printers on the loopback address for the tests: one that records what each
// connection brought, and one that never answers. Nothing here contacts another address.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zelt::test {

// A bound, listening socket on 127.0.0.1 or ::1 with a port the system chose.
class LoopbackSocket {
 public:
  LoopbackSocket(const std::string& host, int backlog, int receiveBuffer = 0) {
    const bool v6 = host.find(':') != std::string::npos;
    fd_ = socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return;
    if (receiveBuffer > 0) setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_storage address{};
    socklen_t length = 0;
    if (v6) {
      auto* in6 = reinterpret_cast<sockaddr_in6*>(&address);
      in6->sin6_family = AF_INET6;
      inet_pton(AF_INET6, host.c_str(), &in6->sin6_addr);
      length = sizeof *in6;
    } else {
      auto* in4 = reinterpret_cast<sockaddr_in*>(&address);
      in4->sin_family = AF_INET;
      inet_pton(AF_INET, host.c_str(), &in4->sin_addr);
      length = sizeof *in4;
    }
    if (bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd_, backlog) != 0) {
      close(fd_);
      fd_ = -1;
      return;
    }
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                     : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    device_ = "tcp://" + (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port_);
  }
  ~LoopbackSocket() { Close(); }
  LoopbackSocket(const LoopbackSocket&) = delete;
  LoopbackSocket& operator=(const LoopbackSocket&) = delete;

  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  bool Ok() const { return fd_ >= 0; }
  int Fd() const { return fd_; }
  std::uint16_t Port() const { return port_; }
  const std::string& Device() const { return device_; }  // tcp://127.0.0.1:PORT

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::string device_;
};

// How a RecordingPrinter treats its connections (outside the class: a nested struct's
// defaults cannot serve the enclosing class's default arguments).
struct PrinterBehaviour {
  std::size_t closeAfter = std::numeric_limits<std::size_t>::max();  // then closes unread
  bool reads = true;      // false: accepts, never reads (its window fills and stays shut)
  int receiveBuffer = 0;  // 0: the system's
};

// Takes connections as a printer does and keeps each one's bytes. It reads every
// connection until its end, then closes it; `events` tells the order in which
// connections opened ("open N") and ended ("end N"), as seen by one poll loop that
// looks at open connections before new ones.
class RecordingPrinter {
 public:
  using Behaviour = PrinterBehaviour;

  explicit RecordingPrinter(const std::string& host = "127.0.0.1", Behaviour behaviour = {})
      : socket_(host, 8, behaviour.receiveBuffer), behaviour_(behaviour) {
    if (!socket_.Ok() || pipe2(stop_, O_CLOEXEC) != 0) return;
    thread_ = std::thread([this] { Serve(); });
  }
  ~RecordingPrinter() {
    if (thread_.joinable()) {
      [[maybe_unused]] ssize_t n = write(stop_[1], "x", 1);
      thread_.join();
    }
    for (int fd : stop_)
      if (fd >= 0) close(fd);
  }

  bool Ok() const { return socket_.Ok(); }
  const std::string& Device() const { return socket_.Device(); }
  std::uint16_t Port() const { return socket_.Port(); }

  // Waits until `count` connections have ended; then what each brought, in order.
  std::vector<std::string> Streams(std::size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, timeout, [&] { return ended_ >= count; });
    return streams_;
  }
  std::vector<std::string> Events() {
    std::lock_guard lock(mutex_);
    return events_;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    streams_.clear();
    events_.clear();
    ended_ = 0;
  }

 private:
  struct Connection {
    int fd;
    std::size_t index;
  };

  void Serve() {
    std::vector<Connection> open;
    for (;;) {
      std::vector<pollfd> fds;
      for (const Connection& c : open)
        fds.push_back({c.fd, static_cast<short>(behaviour_.reads ? POLLIN : 0), 0});
      fds.push_back({socket_.Fd(), POLLIN, 0});
      fds.push_back({stop_[0], POLLIN, 0});
      if (poll(fds.data(), fds.size(), -1) < 0) continue;
      if (fds.back().revents != 0) break;
      for (std::size_t i = 0; i < open.size();) {
        if (behaviour_.reads && fds[i].revents != 0 && Drain(open[i])) {
          close(open[i].fd);
          open.erase(open.begin() + static_cast<long>(i));
          fds.erase(fds.begin() + static_cast<long>(i));
        } else {
          ++i;
        }
      }
      if ((fds[fds.size() - 2].revents & POLLIN) != 0) {
        const int fd = accept4(socket_.Fd(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0) {
          std::lock_guard lock(mutex_);
          streams_.emplace_back();
          events_.push_back("open " + std::to_string(streams_.size()));
          open.push_back({fd, streams_.size() - 1});
        }
      }
    }
    for (const Connection& c : open) close(c.fd);
  }

  // Reads what is there; true once the connection is over.
  bool Drain(const Connection& c) {
    char buffer[65536];
    for (;;) {
      const ssize_t got = recv(c.fd, buffer, sizeof buffer, 0);
      std::lock_guard lock(mutex_);
      std::string& stream = streams_[c.index];
      if (got > 0) {
        stream.append(buffer, static_cast<std::size_t>(got));
        if (stream.size() < behaviour_.closeAfter) continue;
      } else if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
        return false;
      }
      events_.push_back("end " + std::to_string(c.index + 1));
      ++ended_;
      changed_.notify_all();
      return true;
    }
  }

  LoopbackSocket socket_;
  Behaviour behaviour_;
  int stop_[2] = {-1, -1};
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> streams_;
  std::vector<std::string> events_;
  std::size_t ended_ = 0;
};

// A listener whose queue is full and that never accepts: a connection attempt gets no
// answer at all.
class SilentPrinter {
 public:
  SilentPrinter() : socket_("127.0.0.1", 0) {
    // Backlog 0 holds one connection; the second waits unanswered. Both fill the queue.
    for (int i = 0; i < 2 && socket_.Ok(); ++i) {
      const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_port = htons(socket_.Port());
      inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
      connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
      fillers_.push_back(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ~SilentPrinter() {
    for (int fd : fillers_) close(fd);
  }
  bool Ok() const { return socket_.Ok(); }
  const std::string& Device() const { return socket_.Device(); }

 private:
  LoopbackSocket socket_;
  std::vector<int> fillers_;
};

}  // namespace zelt::test
