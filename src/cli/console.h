#pragma once

#include <iosfwd>

namespace zelt::cli {

// The standard streams of a run, and whether a person sits at them.
struct Console {
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
  bool interactive = false;  // standard input and standard error are a terminal
};

// True when standard input and standard error are both a terminal.
bool StandardStreamsAreTerminal();

}  // namespace zelt::cli
