#pragma once

#include <cstdint>
#include <string>

namespace zelt {

// The length in bytes of the file at `path`, opened for reading only; -1 when it
// cannot be opened (missing, not a regular file, no permission).
std::int64_t FontFileSize(const std::string& path);

}  // namespace zelt
