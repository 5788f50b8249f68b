#pragma once

#include <string>

namespace zelt {

// A font the operator chose: the entry name goes into the font header, the file is sent.
struct FontChoice {
  std::string name;
  std::string path;
};

}  // namespace zelt
