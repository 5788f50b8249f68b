/*
 * Splits a stream into lines, dropping at most one CR from the end of each.
 */
#include "cli/line_input.h"

namespace zelt::cli {

std::vector<std::string> ReadLines(std::istream& in) {
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

}  // namespace zelt::cli
