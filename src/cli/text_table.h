#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace zelt::cli {

// Writes rows as plain text, each column padded to its widest cell and set off by two
// blanks; the last cell of a row is not padded.
void WriteTable(std::ostream& out, const std::vector<std::vector<std::string>>& rows,
                const std::string& indent = "");

}  // namespace zelt::cli
