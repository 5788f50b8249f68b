#pragma once

#include <QPlainTextEdit>
#include <string>
#include <vector>

namespace zelt::app::qt {

// The lines of a text box as the box shows them: a wrapped paragraph gives one line for
// each wrapped piece, and a last line that is empty is not counted. The box's width
// decides the wrapping even while it is hidden. Each line is in the local 8-bit encoding.
std::vector<std::string> MemoLines(const QPlainTextEdit& memo);

}  // namespace zelt::app::qt
