#pragma once

#include <string>

namespace zelt {

// Orders names as people count: "lp2" before "lp10", "ttyUSB9" before "ttyUSB10".
bool NaturalLess(const std::string& left, const std::string& right);

}  // namespace zelt
