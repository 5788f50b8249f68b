#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace zelt {

// Text from outside (a label, a device path, a message) as a terminal is shown it: each
// control character (U+0000 to U+001F, U+007F) as \xNN, so that none can move the
// cursor, recolour the screen or break a line.
std::string ShownAsText(std::string_view text);

// Writes rows as plain text, each column padded to its widest cell and set off by two
// blanks; the last cell of a row is not padded. Cells are shown as ShownAsText shows them.
void WriteTable(std::ostream& out, const std::vector<std::vector<std::string>>& cells,
                const std::string& indent = "");

}  // namespace zelt
