// Files that may hold secrets: private to the owner and the group, never through a
// symbolic link, only regular files.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/temp_file.h"
#include "util/private_file.h"

namespace zelt {
namespace {

std::string Contents(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

mode_t Mode(const std::filesystem::path& path) {
  struct stat status {};
  EXPECT_EQ(lstat(path.c_str(), &status), 0);
  return status.st_mode & 0777;
}

TEST(PrivateFileTest, MadeForTheOwnerAndGroupOnly) {
  const test::TempFolder folder;
  const mode_t old = umask(0);  // whatever the user's mask, others get nothing
  {
    PrivateFile file((folder.path() / "a.log").string(), true);
    file << "one\n";
    file.Flush();
    EXPECT_TRUE(file.Good());
  }
  // An older log, readable by all, is made private when it is written again.
  const std::string older = folder.Write("old.log", std::string("before\n"));
  chmod(older.c_str(), 0644);
  {
    PrivateFile file(older, true);
    file << "after\n";
  }
  umask(old);
  EXPECT_EQ(Mode(folder.path() / "a.log"), 0640u);
  EXPECT_EQ(Contents(folder.path() / "a.log"), "one\n");
  EXPECT_EQ(Mode(older), 0640u);
  EXPECT_EQ(Contents(older), "before\nafter\n");
  PrivateFile emptied(older, false);
  emptied.Flush();
  EXPECT_EQ(Contents(older), "");
}

TEST(PrivateFileTest, NeverThroughALinkNorIntoAnythingButAFile) {
  const test::TempFolder folder;
  const std::string target = folder.Write("elsewhere.txt", std::string("untouched\n"));
  const auto link = folder.path() / "a.log";
  std::filesystem::create_symlink(target, link);
  const auto fifo = folder.path() / "b.log";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_directory(folder.path() / "c.log");

  for (const bool append : {true, false}) {
    for (const auto& path : {link, fifo, folder.path() / "c.log"}) {
      PrivateFile file(path.string(), append);
      file << "written\n";
      EXPECT_FALSE(file.Good()) << path;
      EXPECT_NE(file.OpenProblem(), "") << path;
    }
  }
  EXPECT_EQ(Contents(target), "untouched\n");
  EXPECT_NE(PrivateFile(link.string(), true).OpenProblem().find("symbolic link"), std::string::npos);

  std::string why;
  EXPECT_EQ(OpenRegularFile(link.string(), why), nullptr);
  EXPECT_EQ(OpenRegularFile(fifo.string(), why), nullptr);  // without waiting for a writer
  std::FILE* plain = OpenRegularFile(target, why);
  ASSERT_NE(plain, nullptr) << why;
  std::fclose(plain);
}

}  // namespace
}  // namespace zelt
