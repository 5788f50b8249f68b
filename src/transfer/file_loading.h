#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace zelt {

// A file that cannot be read whole; the message names the file and the system's reason.
class FileReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The whole file in memory, as the file jobs send it.
std::vector<std::uint8_t> LoadWholeFile(const std::string& path);

}  // namespace zelt
