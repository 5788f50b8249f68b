/*
 * Reads a file whole into memory, with an upper size limit and a way to stop early. LoadWholeFile
 * looks up the size of a regular file first, then opens the file and reads it block by block to
 * its end. That size serves only to refuse early, to reserve memory and to word the out-of-memory
 * message; the bytes read decide the result. The stop callback is asked before each open attempt
 * and each block.
 */
#include "transfer/file_loading.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <system_error>

#include "util/file_path.h"
#include "util/interruption.h"
#include "util/memory_hints.h"

namespace zelt {
namespace {

// From this size on, setting the buffer's pages up in one go pays.
constexpr std::int64_t kLargeFile = 4 * 1024 * 1024;

using FilePointer = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

[[noreturn]] void Fail(const std::string& path, int error) {
  throw FileReadError("Cannot open file \"" + path + "\". " + std::strerror(error));
}

[[noreturn]] void TooLarge(const std::string& path, const std::string& size, std::int64_t limit) {
  throw FileTooLargeError("File \"" + path + "\" is too large: " + size +
                          ", and the download takes at most " + std::to_string(limit) + " bytes");
}

void ThrowIfStopped(const std::function<bool()>& stopRequested) {
  if (stopRequested && stopRequested()) throw Interrupted();
}

// Opening a FIFO waits for its writer; Ctrl-C cuts that wait short (EINTR).
FilePointer Open(const std::string& path, const std::function<bool()>& stopRequested) {
  for (;;) {
    ThrowIfStopped(stopRequested);
    // Cleared so that a stale value is not taken for the cause; if the failed open sets none, EIO
    // stands in.
    errno = 0;
    FilePointer file(OpenFile(path, "rb"), &std::fclose);
    if (file) return file;
    if (errno != EINTR) Fail(path, errno ? errno : EIO);
  }
}

std::vector<std::uint8_t> Read(const std::string& path, std::FILE* file, std::int64_t limit,
                               std::int64_t expectedSize, const std::function<bool()>& stopRequested) {
  std::vector<std::uint8_t> bytes;
  if (expectedSize > 0) {
    bytes.reserve(static_cast<std::size_t>(expectedSize));
    if (expectedSize >= kLargeFile) PrepareToFill(bytes.data(), bytes.capacity());
  }
  std::uint8_t buffer[64 * 1024];
  for (;;) {
    ThrowIfStopped(stopRequested);
    errno = 0;
    const std::size_t got = std::fread(buffer, 1, sizeof buffer, file);
    // Appended before the error check below, so bytes that arrived ahead of a signal are kept when
    // the read resumes.
    bytes.insert(bytes.end(), buffer, buffer + got);
    // Needed even after the check of the size on disk: a pipe has no such size, and a file may
    // have grown since. The vector can pass the limit by up to one 64 KiB block before this
    // throws.
    if (static_cast<std::int64_t>(bytes.size()) > limit)
      TooLarge(path, "more than " + std::to_string(limit) + " bytes", limit);
    // Only a short read can mean the end: a file of exactly 65536 bytes fills the first block, and
    // the next read, which gets 0 bytes, ends the loop.
    if (got == sizeof buffer) continue;
    if (std::ferror(file)) {
      if (errno != EINTR) Fail(path, errno ? errno : EIO);
      std::clearerr(file);  // a signal cut the read short: ask, then read on
      continue;
    }
    return bytes;
  }
}

}  // namespace

std::vector<std::uint8_t> LoadWholeFile(const std::string& path, std::int64_t limit,
                                        const std::function<bool()>& stopRequested) {
  // A regular file's size is known before a byte is read.
  std::error_code error;
  std::int64_t expectedSize = 0;
  const std::filesystem::path filePath = FilePath(path);
  if (std::filesystem::is_regular_file(filePath, error)) {
    const std::uintmax_t size = std::filesystem::file_size(filePath, error);
    if (!error && size > static_cast<std::uintmax_t>(limit))
      TooLarge(path, std::to_string(size) + " bytes", limit);
    if (!error) expectedSize = static_cast<std::int64_t>(size);
  }
  try {
    FilePointer file = Open(path, stopRequested);
    return Read(path, file.get(), limit, expectedSize, stopRequested);
  } catch (const std::bad_alloc&) {
    throw FileReadError("Cannot load file \"" + path + "\": not enough memory for " +
                        (expectedSize > 0 ? std::to_string(expectedSize) + " bytes" : "it"));
  }
}

// A size equal to the limit passes: with a limit of 131072, 131072 is accepted and 131073 throws.
void CheckLoadedSize(const std::string& path, std::size_t size, std::int64_t limit) {
  if (static_cast<std::uintmax_t>(size) > static_cast<std::uintmax_t>(limit)) {
    TooLarge(path, std::to_string(size) + " bytes", limit);
  }
}

}  // namespace zelt
