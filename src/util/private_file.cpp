/*
 * Keeps one open stream for text and folds every failed write or flush into a flag that no later
 * success raises again.
 */
#include "util/private_file.h"

namespace zelt {

PrivateFile::PrivateFile(const std::string& path, bool append) : file_(OpenPrivateFile(path, append, why_)) {}

PrivateFile::~PrivateFile() {
  if (file_ != nullptr) std::fclose(file_);
}

PrivateFile& PrivateFile::operator<<(std::string_view text) {
  if (file_ != nullptr && !text.empty() && std::fwrite(text.data(), 1, text.size(), file_) != text.size()) {
    good_ = false;
  }
  return *this;
}

void PrivateFile::Flush() {
  if (file_ != nullptr && std::fflush(file_) != 0) good_ = false;
}

}  // namespace zelt
