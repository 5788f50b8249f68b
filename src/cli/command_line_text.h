#pragma once

#include <string>

namespace zelt::cli {

// The command line as logs, traces and summaries record it: the value of every option
// that holds a secret (--password, --dashboard-token, --token) and of every URL's
// token= replaced by "****".
std::string CommandLineText(int argc, const char* const* argv);

}  // namespace zelt::cli
