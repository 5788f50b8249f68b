/*
 * Opens a raw pseudo-terminal and publishes its slave device under a symbolic link. Open does the
 * whole set-up and creates the link last, so the path appears only when the terminal is ready.
 * Shut undoes it, for Vanish and the destructor alike, and Appear runs Open again. A master_ below
 * zero marks the closed state.
 */
#include "sim/posix/pty_link.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace zelt::sim {
namespace {

// Reads errno, so it has to be called before anything else can change it.
std::runtime_error Failure(const std::string& what) {
  return std::runtime_error(what + ": " + std::strerror(errno));
}

std::string ReadLinkTarget(const std::string& path) {
  std::vector<char> buffer(4096);
  const ssize_t n = readlink(path.c_str(), buffer.data(), buffer.size() - 1);
  return n < 0 ? std::string() : std::string(buffer.data(), static_cast<std::size_t>(n));
}

}  // namespace

PtyLink::PtyLink(std::string linkPath) : linkPath_(std::move(linkPath)) { Open(); }

void PtyLink::Open() {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0) throw Failure("cannot open a pseudo-terminal");
  try {
    if (grantpt(master_) != 0 || unlockpt(master_) != 0) {
      throw Failure("cannot unlock the pseudo-terminal");
    }
    char name[256];
    if (ptsname_r(master_, name, sizeof name) != 0) throw Failure("cannot name the pseudo-terminal");
    slavePath_ = name;
    slave_ = open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) throw Failure("cannot open " + slavePath_);
    // Raw, so nothing is echoed back to the sender or translated on the way in.
    termios settings{};
    if (tcgetattr(slave_, &settings) != 0) throw Failure("cannot read the line settings");
    cfmakeraw(&settings);
    cfsetispeed(&settings, B115200);
    cfsetospeed(&settings, B115200);
    if (tcsetattr(slave_, TCSANOW, &settings) != 0) throw Failure("cannot set the line raw");
    CreateLink();
  } catch (...) {
    // When the constructor throws, no destructor runs, so the descriptors are closed here; master_
    // is known to be open by now.
    if (slave_ >= 0) close(slave_);
    close(master_);
    slave_ = -1;
    master_ = -1;
    throw;
  }
}

// The link goes first: once the terminal is closed, the system may give its device name to
// another, and RemoveLink's comparison could then match a stranger's link. A second call finds
// nothing left to do.
void PtyLink::Shut() {
  RemoveLink();
  if (slave_ >= 0) close(slave_);
  if (master_ >= 0) close(master_);
  slave_ = -1;
  master_ = -1;
}

PtyLink::~PtyLink() { Shut(); }

void PtyLink::Vanish() { Shut(); }

void PtyLink::Appear() {
  if (master_ < 0) Open();
}

// Output flow is a state of the terminal, not of one descriptor, so suspending it through slave_
// also stops the sender.
void PtyLink::HoldSender(bool hold) {
  if (slave_ >= 0) tcflow(slave_, hold ? TCOOFF : TCOON);
}

void PtyLink::CreateLink() {
  struct stat existing {};
  // lstat looks at the link itself; stat would follow it to the device and could refuse a link
  // that may be replaced.
  if (lstat(linkPath_.c_str(), &existing) == 0 && !S_ISLNK(existing.st_mode)) {
    errno = EEXIST;
    throw std::runtime_error(linkPath_ + " exists and is not a symbolic link; not replacing it");
  }
  // A link left by an earlier run is replaced in one step, through a temporary name.
  const std::string temporary = linkPath_ + ".zelt-sim-" + std::to_string(getpid());
  unlink(temporary.c_str());
  if (symlink(slavePath_.c_str(), temporary.c_str()) != 0) {
    throw Failure("cannot create the link " + linkPath_);
  }
  if (rename(temporary.c_str(), linkPath_.c_str()) != 0) {
    // unlink may change errno, which Failure still has to report.
    const int error = errno;
    unlink(temporary.c_str());
    errno = error;
    throw Failure("cannot create the link " + linkPath_);
  }
  linked_ = true;
}

void PtyLink::RemoveLink() {
  if (!linked_) return;
  linked_ = false;
  // Another run may have taken the path over since; its link stays.
  if (ReadLinkTarget(linkPath_) == slavePath_) unlink(linkPath_.c_str());
}

ssize_t PtyLink::Read(std::uint8_t* buffer, std::size_t size) {
  const ssize_t got = read(master_, buffer, size);
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return 0;
  return got;
}

}  // namespace zelt::sim
