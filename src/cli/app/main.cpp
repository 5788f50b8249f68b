/*
 * Gathers the process's streams, clock, port factory, settings loader and interrupt watch into a
 * CliSystem and returns RunCli's status as its own. The clock is a local of main, so it lives as
 * long as the run that uses it.
 */
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "cli/app/cli_app.h"
#include "cli/interrupt.h"
#include "cli/program_arguments.h"
#include "port/system_os_port.h"

namespace {

// The tests of whole programs shorten the DL firmware countdown's tick (0 to 1000 ms);
// anything else keeps the second a printer needs.
std::chrono::milliseconds CountdownTick() {
  const char* text = std::getenv("ZELT_TEST_COUNTDOWN_TICK_MS");
  int milliseconds = 0;
  if (text == nullptr) return std::chrono::seconds(1);
  const char* end = text + std::strlen(text);
  const auto [stop, error] = std::from_chars(text, end, milliseconds);
  // The whole text must be a number, so stop has to reach the end: "250" gives 250 ms, while
  // "250ms", "-1" and "1001" all give one second.
  if (error != std::errc() || stop != end || milliseconds < 0 || milliseconds > 1000) {
    return std::chrono::seconds(1);
  }
  return std::chrono::milliseconds(milliseconds);
}

}  // namespace

int main(int argc, char** argv) {
  // Done before anything is written to a stream.
  zelt::cli::IgnoreBrokenPipes();
  zelt::SystemClock clock;
  const zelt::cli::CliSystem system{
      {std::cin, std::cout, std::cerr, zelt::cli::StandardStreamsAreTerminal(),
       zelt::cli::StandardErrorIsTerminal()},
      clock,
      [](const zelt::Settings& settings) { return zelt::MakeSystemOsPort(settings); },
      [] { return zelt::LoadSettings(); },
      zelt::cli::ProcessInterruptWatch(),
      {},
      CountdownTick(),
  };
  const std::vector<std::string> arguments = zelt::cli::ProgramArguments(argc, argv);
  // These pointers borrow from arguments, which must stay unchanged until RunCli returns. The
  // closing nullptr follows the argv convention and is not in the count passed on.
  std::vector<const char*> pointers;
  pointers.reserve(arguments.size() + 1);
  for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
  pointers.push_back(nullptr);
  return zelt::cli::RunCli(static_cast<int>(arguments.size()), pointers.data(), system);
}
