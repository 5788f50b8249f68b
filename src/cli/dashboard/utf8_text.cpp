#include "cli/dashboard/utf8_text.h"

#include <nlohmann/json.hpp>

#include "util/json_text.h"

namespace zelt::cli {

std::string Utf8Text(const std::string& bytes) {
  // JsonString already applies the rule; reading its literal back gives the text.
  return nlohmann::json::parse(JsonString(bytes)).get<std::string>();
}

}  // namespace zelt::cli
