#include "transfer/status_text.h"

namespace zelt {

std::string& StatusText() {
  // One per thread: each thread that runs jobs (the window's, each printer's worker on
  // the command line) has a status line of its own.
  thread_local std::string text;
  return text;
}

}  // namespace zelt
