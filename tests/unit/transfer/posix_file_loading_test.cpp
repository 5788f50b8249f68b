#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/temp_file.h"
#include "transfer/file_loading.h"
#include "transfer/firmware_jobs.h"
#include "util/interruption.h"

namespace zelt {
namespace {

// What a load refuses: the error's type and words naming the file and the limit.
template <typename Error>
std::string FailureOf(const std::string& path, std::int64_t limit) {
  try {
    LoadWholeFile(path, limit);
  } catch (const Error& error) {
    return error.what();
  }
  return "no error";
}

TEST(FileLoadingTest, ARegularFileOverTheLimitIsRefusedFromItsSizeUnread) {
  // Sparse: 2 GiB on paper, nothing on disk; reading it would take seconds and 2 GiB.
  test::TempFolder folder;
  const std::string path = (folder.path() / "huge.bin").string();
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, kMaxDownloadFileSize + 1), 0);
  close(fd);

  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(FailureOf<FileTooLargeError>(path, kMaxDownloadFileSize),
            "File \"" + path +
                "\" is too large: 2147483648 bytes, and the download takes at most 2147483647 bytes");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
}

TEST(FileLoadingTest, AnythingElseIsRefusedOnceMoreThanTheLimitCame) {
  EXPECT_EQ(FailureOf<FileTooLargeError>("/dev/zero", kDlFirmwareLimit),
            "File \"/dev/zero\" is too large: more than 131072 bytes, and the download takes at most "
            "131072 bytes");
  // Up to the limit is fine, from a pipe too.
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  const std::vector<std::uint8_t> bytes = test::PatternBytes(1000);
  ASSERT_EQ(write(pipeFds[1], bytes.data(), bytes.size()), 1000);
  close(pipeFds[1]);
  EXPECT_EQ(LoadWholeFile("/proc/self/fd/" + std::to_string(pipeFds[0]), 1000), bytes);
  close(pipeFds[0]);
}

TEST(FileLoadingTest, ALargeFileArrivesWhole) {
  // Large enough for the buffer to be set up in one go; its size off any page boundary.
  const std::vector<std::uint8_t> bytes = test::PatternBytes(5 * 1024 * 1024 + 4097);
  const test::TempFile file(bytes);
  EXPECT_EQ(LoadWholeFile(file.Path(), kMaxDownloadFileSize), bytes);
}

TEST(FileLoadingTest, EveryFailureNamesTheFile) {
  test::TempFolder folder;
  const struct {
    std::string path;
    std::string reason;
  } cases[] = {
      {(folder.path() / "missing.bin").string(), "No such file or directory"},
      {folder.path().string(), "Is a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string message = FailureOf<FileReadError>(c.path, kMaxDownloadFileSize);
    EXPECT_NE(message.find("\"" + c.path + "\""), std::string::npos) << message;
    EXPECT_NE(message.find(c.reason), std::string::npos) << message;
  }
}

TEST(FileLoadingTest, AStopRequestEndsTheWaitForAFifosWriter) {
  test::TempFolder folder;
  const std::string fifo = (folder.path() / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Asked before the open that would wait for ever: nothing blocks.
  EXPECT_THROW(LoadWholeFile(fifo, kMaxDownloadFileSize, [] { return true; }), Interrupted);
}

}  // namespace
}  // namespace zelt
