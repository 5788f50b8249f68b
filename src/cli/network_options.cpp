/*
 * Declares the three time-out options and copies the ones given into the settings. The values stay
 * text until ApplyNetworkOptions converts them, with the same ParseTimeoutSeconds that the Seconds
 * check applies while CLI11 parses. AddNetworkOptions binds the fields of `options` by reference,
 * so that object must outlive the parsing.
 */
#include "cli/network_options.h"

#include <CLI/CLI.hpp>

#include "net/network_settings.h"

namespace zelt::cli {
namespace {

CLI::Validator Seconds() {
  return CLI::Validator(
      [](std::string& text) {
        // CLI11 takes an empty string as accepted and other text as the error. A value of 40 bytes
        // appears in the message as its first 32 and "...".
        return ParseTimeoutSeconds(text) ? std::string()
                                         : "expected a decimal number of seconds above 0 and at most " +
                                               std::to_string(kMaxTimeoutSeconds) + ", got '" +
                                               (text.size() > 32 ? text.substr(0, 32) + "..." : text) + "'";
      },
      "");
}

}  // namespace

void AddNetworkOptions(CLI::App& app, NetworkOptions& options) {
  app.add_option("--connect-timeout", options.connectTimeout,
                 "Network printers: seconds to wait for each address to answer (default 10, at most 86400; "
                 "connect_timeout in [network])")
      ->type_name("SECONDS")
      ->check(Seconds());
  app.add_option("--stall-timeout", options.stallTimeout,
                 "Network printers: fail when the printer takes no data for this many seconds "
                 "(default 60, at most 86400; stall_timeout in [network])")
      ->type_name("SECONDS")
      ->check(Seconds());
  app.add_option("--drain-timeout", options.drainTimeout,
                 "Network printers: seconds to wait after the last byte until the printer "
                 "acknowledged everything (default 30, at most 86400; drain_timeout in [network])")
      ->type_name("SECONDS")
      ->check(Seconds());
}

void ApplyNetworkOptions(const NetworkOptions& options, Settings& settings) {
  // Dereferenced without a test, so a given value must have passed the Seconds check first. An
  // absent option leaves its setting alone.
  if (options.connectTimeout) settings.network.connect = *ParseTimeoutSeconds(*options.connectTimeout);
  if (options.stallTimeout) settings.network.stall = *ParseTimeoutSeconds(*options.stallTimeout);
  if (options.drainTimeout) settings.network.drain = *ParseTimeoutSeconds(*options.drainTimeout);
}

}  // namespace zelt::cli
