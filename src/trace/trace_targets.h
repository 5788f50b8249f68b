#pragma once

#include <string>
#include <vector>

namespace zelt::trace {

// What a --trace may write over, checked before anything is opened or written. A trace
// never replaces a file the run reads (the job's file, the recipe and its steps' files,
// the printers file, the settings file), compared by identity, not by spelling: a link
// or another spelling of an input is that input. Nor does it replace a file that is not
// a trace: only a missing or empty file, one that is not a regular file (a terminal, a
// pipe), or a trace of an earlier run is written.

// Why `trace` (one printer's trace file) cannot be written; empty when it can.
std::string TraceFileProblem(const std::string& trace, const std::vector<std::string>& inputs);

// The same for a trace folder of several printers: every file the folder holds is
// checked against the inputs, and each of `traceFiles` (the printers' traces known
// now) against what it holds.
std::string TraceFolderProblem(const std::string& folder, const std::vector<std::string>& traceFiles,
                               const std::vector<std::string>& inputs);

// Why an existing file at `path` is not to be overwritten by a trace; empty when it may.
std::string TraceOverwriteProblem(const std::string& path);

}  // namespace zelt::trace
