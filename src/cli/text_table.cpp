/*
 * Aligns cells in two passes: the first finds each column's widest cell, in bytes, and the second
 * pads and writes the rows. Rows may differ in their number of cells.
 */
#include "cli/text_table.h"

#include <algorithm>

namespace zelt::cli {

void WriteTable(std::ostream& out, const std::vector<std::vector<std::string>>& rows,
                const std::string& indent) {
  std::vector<std::size_t> widths;
  for (const auto& row : rows) {
    if (widths.size() < row.size()) widths.resize(row.size(), 0);
    for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
  }
  for (const auto& row : rows) {
    std::string line = indent;
    for (std::size_t i = 0; i < row.size(); ++i) {
      line += row[i];
      // In a column 4 wide, "USB" is followed by 4 - 3 + 2 = 3 blanks.
      if (i + 1 < row.size()) line += std::string(widths[i] - row[i].size() + 2, ' ');
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out << line << '\n';
  }
}

}  // namespace zelt::cli
