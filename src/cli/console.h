#pragma once

#include <iosfwd>

namespace zelt::cli {

// The standard streams of a run, and whether a person sits at them.
struct Console {
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
  bool interactive = false;      // standard input and standard error are a terminal
  bool errorIsTerminal = false;  // standard error alone is a terminal: the progress bar
};

// True when standard input and standard error are both a terminal.
bool StandardStreamsAreTerminal();
// True when standard error is a terminal.
bool StandardErrorIsTerminal();

}  // namespace zelt::cli
