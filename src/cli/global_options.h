#pragma once

#include <string>

#include "cli/network_options.h"

namespace zelt::cli {

// The longest --cts-timeout: a day.
inline constexpr double kMaxCtsTimeoutSeconds = 86400;

// The options that come before the command and hold for every command.
struct GlobalOptions {
  std::string portEntry = "USB";  // a port list entry name, any case
  std::string device;             // replaces the entry's device for this run; empty: keep it
  bool quiet = false;
  std::string progress = "bar";   // bar, json or none: how file jobs show their progress
  double ctsTimeoutSeconds = 30;  // without a terminal: how long to keep waiting for CTS
  NetworkOptions network;         // time-outs of a network printer
  std::string trace;              // --trace: a file, or with several printers a folder
  bool traceFull = false;         // every byte of every write in the trace
  bool dryRun = false;            // check and plan, open nothing
};

}  // namespace zelt::cli
