#pragma once

#include <optional>
#include <string>

#include "port/settings.h"

namespace CLI {
class App;
}

namespace zelt::cli {

// The time-outs of a network printer given on the command line; each replaces the
// settings file's value for this run.
struct NetworkOptions {
  std::optional<std::string> connectTimeout;
  std::optional<std::string> stallTimeout;
  std::optional<std::string> drainTimeout;
};

void AddNetworkOptions(CLI::App& app, NetworkOptions& options);
void ApplyNetworkOptions(const NetworkOptions& options, Settings& settings);

}  // namespace zelt::cli
