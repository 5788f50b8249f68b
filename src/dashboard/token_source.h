#pragma once

#include <string>

namespace zelt::dashboard {

// Where a dashboard's token comes from, first found first: the option's value, a file
// (one line, read at start), the environment. A file or the environment keeps it out of
// the process list that every user of the machine can read.
struct TokenSources {
  std::string given;        // --dashboard-token / --token
  std::string file;         // --dashboard-token-file / --token-file
  std::string environment;  // ZELT_DASHBOARD_TOKEN
};

inline constexpr const char* kTokenVariable = "ZELT_DASHBOARD_TOKEN";

struct TokenRead {
  std::string token;    // empty: none given anywhere
  std::string problem;  // why the one given cannot be used; empty when it can
};
TokenRead ReadToken(const TokenSources& sources);

// The token a file holds: its first line without the line end; problem when it cannot be
// read or is no usable token.
TokenRead ReadTokenFile(const std::string& path);

// The value of the token variable, empty when unset.
std::string TokenFromEnvironment();

}  // namespace zelt::dashboard
