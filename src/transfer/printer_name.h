#pragma once

#include <optional>
#include <string>

namespace zelt {

// A name in a printer command (a font's entry name, a font code table's name) goes out
// as its UTF-8 bytes: the same bytes from either window and from zelt-dl, on Linux and
// on Windows, whatever the ANSI code page. The printer's limits count those bytes.
//
// Refused, never mangled: bytes that are not UTF-8 (a POSIX file name may be any bytes)
// and control characters (C0, DEL, C1), since a CR or LF would end the command early and
// let the rest of the name run as commands of its own. `what` names the name in the
// refusal ("font entry name"); nullopt when the name can go.
std::optional<std::string> PrinterNameProblem(const std::string& what, const std::string& name);

}  // namespace zelt
