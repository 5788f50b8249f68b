#pragma once

#include <string>

namespace zelt::cli {

// The command line as logs and traces record it, the value of every option that holds
// a secret (--password) replaced by "****".
std::string CommandLineText(int argc, const char* const* argv);

}  // namespace zelt::cli
