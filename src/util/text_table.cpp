/*
 * Makes text printable and sets it out in columns. The table takes separate passes because the
 * widths are measured on the escaped cells, and no row can be padded before all rows are measured.
 */
#include "util/text_table.h"

#include <algorithm>

namespace zelt {

std::string ShownAsText(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      // The byte 0x1B becomes the four characters \x1b: 0x1B >> 4 is 1 and 0x1B & 0xF is 11, the
      // digit b.
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 0xF];
    } else {
      shown += c;
    }
  }
  return shown;
}

void WriteTable(std::ostream& out, const std::vector<std::vector<std::string>>& cells,
                const std::string& indent) {
  std::vector<std::vector<std::string>> rows;
  rows.reserve(cells.size());
  for (const auto& row : cells) {
    std::vector<std::string>& shown = rows.emplace_back();
    shown.reserve(row.size());
    for (const std::string& cell : row) shown.push_back(ShownAsText(cell));
  }
  std::vector<std::size_t> widths;
  for (const auto& row : rows) {
    // Rows may differ in length; the longest one sets the number of columns.
    if (widths.size() < row.size()) widths.resize(row.size(), 0);
    for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
  }
  for (const auto& row : rows) {
    std::string line = indent;
    for (std::size_t i = 0; i < row.size(); ++i) {
      line += row[i];
      // A cell of 3 in a column of 5 gets 5 - 3 + 2 = 4 blanks.
      if (i + 1 < row.size()) line += std::string(widths[i] - row[i].size() + 2, ' ');
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out << line << '\n';
  }
}

}  // namespace zelt
