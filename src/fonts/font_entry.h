#pragma once

#include <cstdint>
#include <string>

namespace zelt {

// One row of the font list.
struct FontEntry {
  std::string name;        // the entry name, such as "DejaVu Sans (TrueType)"
  std::string fileName;    // the file as the list shows it (a bare file name)
  std::string path;        // where the file is read from for a download
  std::int64_t size = -1;  // the file's length in bytes; -1 when it will not open
};

}  // namespace zelt
