#pragma once

#include <istream>
#include <string>
#include <vector>

namespace zelt::cli {

// The lines of a text read to its end: a last line without a line break counts, a line
// break after the last line adds no empty line, and the CR of a CR LF is dropped.
std::vector<std::string> ReadLines(std::istream& in);

}  // namespace zelt::cli
