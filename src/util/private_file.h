#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace zelt {

// Files that may hold what others on the machine should not read (a log's command line,
// a trace's bytes): made readable by the owner and the group only, never followed through
// a symbolic link (one put in the folder would send the writes to another file), and
// only ever a regular file.

// Opens `path` for writing, appending or emptied; an older file readable by others is
// made private. Null with `why` set when it cannot, or is a link or no regular file.
std::FILE* OpenPrivateFile(const std::string& path, bool append, std::string& why);

// Opens `path` for reading when it is a regular file and no symbolic link.
std::FILE* OpenRegularFile(const std::string& path, std::string& why);

// Text written to a private file; every failure is kept.
class PrivateFile {
 public:
  PrivateFile(const std::string& path, bool append);
  ~PrivateFile();
  PrivateFile(const PrivateFile&) = delete;
  PrivateFile& operator=(const PrivateFile&) = delete;

  // False when it could not be opened or a write or flush failed.
  bool Good() const { return file_ != nullptr && good_; }
  // Why it could not be opened; empty when it was.
  const std::string& OpenProblem() const { return why_; }

  PrivateFile& operator<<(std::string_view text);
  void Flush();

 private:
  std::string why_;  // before file_: opening it sets this
  std::FILE* file_;
  bool good_ = true;
};

}  // namespace zelt
