#pragma once

#include <optional>
#include <string_view>

namespace zelt {

// The one reading of a number of seconds, for every option and setting that takes one:
// a plain decimal number ("2", "0.5", ".5", "1e3") from 0 to `max`. Anything else is
// refused: hexadecimal ("0x2", "0x1p1"), a sign ("+5", "-1"), spaces (" 5"), "inf",
// "nan", other text after the number.
std::optional<double> ParseDecimalSeconds(std::string_view text, double max);

}  // namespace zelt
