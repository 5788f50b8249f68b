#include <iostream>
#include <string>
#include <vector>

#include "cli/app/cli_app.h"
#include "cli/interrupt.h"
#include "cli/program_arguments.h"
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
  const std::vector<std::string> arguments = zelt::cli::ProgramArguments(argc, argv);
  std::vector<const char*> pointers;
  pointers.reserve(arguments.size() + 1);
  for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
  pointers.push_back(nullptr);
  return zelt::cli::RunCli(static_cast<int>(arguments.size()), pointers.data(), system);
}
