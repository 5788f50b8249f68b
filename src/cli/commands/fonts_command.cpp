/*
 * Registers the fonts command, which prints the system font catalog as a table.
 */
#include <ostream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/commands/command_set.h"
#include "cli/exit_codes.h"
#include "fonts/font_catalog.h"
#include "util/text_table.h"

namespace zelt::cli {

void AddFontsCommand(CommandSet& commands) {
  commands.Add(
      "fonts", "The installed TrueType fonts: entry name, file and size in bytes", [](CommandEnv& env) {
        const auto entries = SystemFontCatalog()->List();
        // An absent list ends the command as a failure. An empty one does not: the heading row
        // still goes to the table.
        if (!entries) {
          env.host.ReportFailure(kCantOpenFont, {});
          return kExitFailed;
        }
        std::vector<std::vector<std::string>> rows = {{"ENTRY", "FILE", "SIZE"}};
        for (const FontEntry& entry : *entries) {
          // A negative size prints as "-", while 0 prints as "0".
          rows.push_back({entry.name, entry.fileName, entry.size < 0 ? "-" : std::to_string(entry.size)});
        }
        WriteTable(env.console.out, rows);
        return kExitDone;
      });
}

}  // namespace zelt::cli
