#include "trace/trace_targets.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "trace/trace_format.h"
#include "util/file_path.h"

namespace zelt::trace {
namespace {

namespace fs = std::filesystem;

// The input that is the same file as `path` (same device and inode on POSIX, same
// volume and file index on Windows); empty when none is.
std::string SameFileAs(const fs::path& path, const std::vector<std::string>& inputs) {
  for (const std::string& input : inputs) {
    if (input.empty()) continue;
    std::error_code error;  // a missing file is nobody's twin
    if (fs::equivalent(path, FilePath(input), error) && !error) return input;
  }
  return {};
}

std::string InputProblem(const std::string& trace, const std::string& input) {
  return "--trace \"" + trace + "\" is \"" + input +
         "\", a file this run reads: the trace would destroy it; choose another path";
}

}  // namespace

std::string TraceOverwriteProblem(const std::string& path) {
  std::error_code error;
  const fs::path file = FilePath(path);
  if (!fs::is_regular_file(file, error) || fs::file_size(file, error) == 0 || error) return {};
  std::ifstream in(file, std::ios::binary);
  std::string head(kTraceHeadLength, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(in.gcount()));
  if (StartsAsTrace(head)) return {};
  return "--trace \"" + path +
         "\" holds something that is not a trace of zelt-dl: it is left as it is; remove it or choose "
         "another path";
}

std::string TraceFileProblem(const std::string& trace, const std::vector<std::string>& inputs) {
  if (const std::string input = SameFileAs(FilePath(trace), inputs); !input.empty()) {
    return InputProblem(trace, input);
  }
  return TraceOverwriteProblem(trace);
}

std::string TraceFolderProblem(const std::string& folder, const std::vector<std::string>& traceFiles,
                               const std::vector<std::string>& inputs) {
  std::error_code error;
  // Any file of the folder may be a printer's trace, a station's printers included.
  for (fs::directory_iterator it(FilePath(folder), error), end; !error && it != end; it.increment(error)) {
    if (const std::string input = SameFileAs(it->path(), inputs); !input.empty()) {
      return InputProblem(PathText(it->path()), input);
    }
  }
  for (const std::string& trace : traceFiles) {
    if (std::string problem = TraceOverwriteProblem(trace); !problem.empty()) return problem;
  }
  return {};
}

}  // namespace zelt::trace
