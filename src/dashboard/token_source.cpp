/*
 * Finds the dashboard token in the first source that is set and checks it with TokenProblem. A
 * source that is set but unusable ends the search with its problem; later sources are not tried.
 */
#include "dashboard/token_source.h"

#include <cstdlib>
#include <fstream>

#include "dashboard/dashboard_access.h"
#include "util/file_path.h"

namespace zelt::dashboard {

TokenRead ReadTokenFile(const std::string& path) {
  std::ifstream file(FilePath(path), std::ios::binary);
  if (!file) return {{}, "cannot read the token file \"" + path + "\""};
  std::string line;
  std::getline(file, line);
  // Binary mode keeps the carriage return of a "\r\n" line end.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (const std::string problem = TokenProblem(line); !problem.empty()) {
    return {{}, "the token file \"" + path + "\": " + problem};
  }
  return {line, {}};
}

TokenRead ReadToken(const TokenSources& sources) {
  // The token is returned even when it has a problem, so problem has to be looked at before token
  // is used.
  if (!sources.given.empty()) return {sources.given, TokenProblem(sources.given)};
  if (!sources.file.empty()) return ReadTokenFile(sources.file);
  if (!sources.environment.empty()) {
    if (const std::string problem = TokenProblem(sources.environment); !problem.empty()) {
      return {{}, std::string(kTokenVariable) + ": " + problem};
    }
    return {sources.environment, {}};
  }
  return {};
}

std::string TokenFromEnvironment() {
  const char* value = std::getenv(kTokenVariable);
  return value != nullptr ? std::string(value) : std::string();
}

}  // namespace zelt::dashboard
