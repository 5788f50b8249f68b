#include "status_text.h"

namespace zelt {

std::string& StatusText() {
  static std::string text;
  return text;
}

}  // namespace zelt
