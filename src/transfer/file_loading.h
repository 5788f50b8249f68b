#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zelt {

// A file that cannot be read whole; the message names the file and the system's reason.
class FileReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A file larger than a job takes; the message names the file and the limit.
class FileTooLargeError : public FileReadError {
 public:
  using FileReadError::FileReadError;
};

// The largest file any download takes: its size goes into the header as a decimal
// number that printers read into a signed 32-bit field.
inline constexpr std::int64_t kMaxDownloadFileSize = 2147483647;

// The whole file in memory, as the file jobs send it. A regular file over `limit`
// bytes is refused from its size before it is read; anything else (a pipe, a device)
// is refused as soon as more than `limit` bytes came. `stopRequested` is asked while
// opening or reading blocks (a FIFO without a writer): once it answers true the load
// ends with Interrupted.
std::vector<std::uint8_t> LoadWholeFile(const std::string& path, std::int64_t limit = kMaxDownloadFileSize,
                                        const std::function<bool()>& stopRequested = {});

// Throws FileTooLargeError, worded as LoadWholeFile words it, when bytes already loaded
// are more than `limit`.
void CheckLoadedSize(const std::string& path, std::size_t size, std::int64_t limit);

}  // namespace zelt
