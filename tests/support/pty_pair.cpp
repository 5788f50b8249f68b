#include "support/pty_pair.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace zelt::test {

PtyPair::PtyPair() {
  master_ = posix_openpt(O_RDWR | O_NOCTTY);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
    throw std::runtime_error(std::string("cannot open a pseudo-terminal: ") + std::strerror(errno));
  }
  char name[256];
  if (ptsname_r(master_, name, sizeof name) != 0) {
    throw std::runtime_error(std::string("ptsname_r: ") + std::strerror(errno));
  }
  slavePath_ = name;
  // The master side reads raw bytes by default. Its settings calls reach the slave
  // side, which keeps the kernel's defaults (output processing on) until the program
  // under test sets its own.
}

PtyPair::~PtyPair() {
  if (master_ >= 0) close(master_);
}

std::vector<std::uint8_t> PtyPair::Read(std::size_t count, std::chrono::milliseconds timeout) {
  std::vector<std::uint8_t> bytes;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (bytes.size() < count) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd fd{master_, POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) break;
    std::uint8_t buffer[4096];
    const ssize_t got = read(master_, buffer, std::min(sizeof buffer, count - bytes.size()));
    if (got < 0 && errno == EIO) {
      // Nobody holds the slave side open right now; wait for the next writer.
      usleep(1000);
      continue;
    }
    if (got <= 0) break;
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  return bytes;
}

std::vector<std::uint8_t> PtyPair::ReadUntilQuiet(std::chrono::milliseconds quiet) {
  std::vector<std::uint8_t> bytes;
  auto lastData = std::chrono::steady_clock::now();
  for (;;) {
    pollfd fd{master_, POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(quiet.count())) <= 0) break;
    std::uint8_t buffer[4096];
    const ssize_t got = read(master_, buffer, sizeof buffer);
    if (got < 0 && errno == EIO) {
      // Nobody holds the slave side open: that counts as quiet too.
      if (std::chrono::steady_clock::now() - lastData >= quiet) break;
      usleep(1000);
      continue;
    }
    if (got <= 0) break;
    bytes.insert(bytes.end(), buffer, buffer + got);
    lastData = std::chrono::steady_clock::now();
  }
  return bytes;
}

termios PtyPair::SlaveSettings() const {
  termios settings{};
  tcgetattr(master_, &settings);
  return settings;
}

void PtyPair::SetSlaveSettingsForTest() {
  termios settings{};
  tcgetattr(master_, &settings);
  settings.c_oflag |= OPOST | ONLCR;
  settings.c_cflag &= ~(CSIZE | CSTOPB | PARODD);
  settings.c_cflag |= CS7 | PARENB | CSTOPB;
  cfsetispeed(&settings, B9600);
  cfsetospeed(&settings, B9600);
  tcsetattr(master_, TCSANOW, &settings);
}

}  // namespace zelt::test
