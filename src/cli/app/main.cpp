#include <iostream>

#include "cli/app/cli_app.h"
#include "cli/interrupt.h"
#include "port/system_os_port.h"

int main(int argc, char** argv) {
  zelt::cli::IgnoreBrokenPipes();
  zelt::SystemClock clock;
  const zelt::cli::CliSystem system{
      {std::cin, std::cout, std::cerr, zelt::cli::StandardStreamsAreTerminal(),
       zelt::cli::StandardErrorIsTerminal()},
      clock,
      [](const zelt::Settings& settings) { return zelt::MakeSystemOsPort(settings); },
      [] { return zelt::LoadSettings(); },
      zelt::cli::ProcessInterruptWatch(),
  };
  return zelt::cli::RunCli(argc, argv, system);
}
