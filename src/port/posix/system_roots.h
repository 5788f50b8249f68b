#pragma once

#include <string>

namespace zelt {

// Where the system's device tree and device nodes are; tests point these at a
// temporary folder.
struct SystemRoots {
  std::string sys = "/sys";
  std::string dev = "/dev";
};

}  // namespace zelt
