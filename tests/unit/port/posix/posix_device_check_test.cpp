#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "port/device_check.h"
#include "support/pty_pair.h"
#include "support/temp_file.h"

namespace zelt {
namespace {

// The check as a user without privileges makes it: root may write to any file, so a
// test run as root drops to "nobody" in a child first.
DeviceCheck CheckedUnprivileged(const std::string& device, bool takesLineSettings) {
  int result[2];
  if (pipe(result) != 0) return {"no pipe", {}};
  const pid_t child = fork();
  if (child == 0) {
    close(result[0]);
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    const DeviceCheck check = CheckDeviceWithoutOpening(device, takesLineSettings);
    const std::string text = check.problem + '\n' + check.unknown;
    _exit(write(result[1], text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : 4);
  }
  close(result[1]);
  std::string text;
  char buffer[512];
  for (ssize_t got; (got = read(result[0], buffer, sizeof buffer)) > 0;) text.append(buffer, got);
  close(result[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child could not check";
  const std::size_t split = text.find('\n');
  if (split == std::string::npos) return {"no answer", {}};
  return {text.substr(0, split), text.substr(split + 1)};
}

// What a real run's open would refuse is told without opening: a device this user may
// not write to, and anything but a character device where the line's settings are set.
TEST(PosixDeviceCheck, TellsWhatARealRunsOpenWouldRefuse) {
  test::TempFolder folder;
  chmod(folder.path().c_str(), 0755);  // the unprivileged user may look inside
  const std::string readOnly = folder.Write("read-only", "");
  chmod(readOnly.c_str(), 0444);
  const std::string writable = folder.Write("writable", "");
  chmod(writable.c_str(), 0666);
  const std::string fifo = (folder.path() / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  chmod(fifo.c_str(), 0666);  // whatever the umask

  const struct {
    std::string device;
    bool takesLineSettings;
    std::string problem;  // empty: none
  } cases[] = {
      {readOnly, false, readOnly + " may not be written by this user: Permission denied"},
      {writable, false, ""},
      {writable, true,
       writable + " is a regular file, not a serial device: it cannot take the line's settings"},
      {fifo, true, fifo + " is a FIFO, not a serial device: it cannot take the line's settings"},
      {fifo, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.device + (c.takesLineSettings ? " (serial)" : ""));
    const DeviceCheck check = CheckedUnprivileged(c.device, c.takesLineSettings);
    EXPECT_EQ(check.problem, c.problem);
    EXPECT_EQ(check.unknown, "");
  }
}

TEST(PosixDeviceCheck, ATerminalOfOursPasses) {
  test::PtyPair pty;
  const DeviceCheck check = CheckDeviceWithoutOpening(pty.SlavePath(), true);
  EXPECT_EQ(check.problem, "");
  EXPECT_EQ(check.unknown, "");
}

}  // namespace
}  // namespace zelt
