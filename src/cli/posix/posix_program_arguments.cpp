/*
 * Copies each entry of argv into a string of its own.
 */
#include "cli/program_arguments.h"

namespace zelt::cli {

std::vector<std::string> ProgramArguments(int argc, char** argv) { return {argv, argv + argc}; }

}  // namespace zelt::cli
