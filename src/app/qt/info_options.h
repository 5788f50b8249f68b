#pragma once

#include <optional>
#include <ostream>

namespace zelt::app::qt {

// Answers --help and --version before any window or display is needed, so both work
// on a machine without a display. Returns the exit status when one of them was asked,
// nothing otherwise (every other argument is left to Qt).
std::optional<int> AnswerInfoOption(int argc, const char* const* argv, std::ostream& out);

}  // namespace zelt::app::qt
