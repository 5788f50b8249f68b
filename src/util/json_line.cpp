#include "util/json_line.h"

#include <cmath>

namespace zelt {

std::string JsonLine(const JsonObject& value) {
  // A text that skipped ValidUtf8 shows as U+FFFD rather than ending the program.
  return value.dump(-1, ' ', false, JsonObject::error_handler_t::replace);
}

double JsonSeconds(double seconds) { return std::round(seconds * 1000.0) / 1000.0; }

}  // namespace zelt
