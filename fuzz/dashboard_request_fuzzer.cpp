// libFuzzer entry for what reaches the dashboard from outside: the --dashboard address,
// a request's target, its Authorization and Cookie headers. An address parses to an
// address or a reason, never both; a decoded path holds no NUL byte; a token is granted
// only when one of the three carries it exactly.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cli/dashboard/dashboard_access.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  const zelt::cli::DashboardAddressParse address = zelt::cli::ParseDashboardAddress(text);
  if (address.address.has_value() == !address.problem.empty()) std::abort();
  if (address.address) (void)zelt::cli::IsLoopbackHost(address.address->host);

  // The input split in three at its first two line breaks: target, Authorization, Cookie.
  const std::string_view all(text);
  const auto first = all.find('\n');
  const std::string_view target = all.substr(0, first);
  const std::string_view rest = first == std::string_view::npos ? std::string_view() : all.substr(first + 1);
  const auto second = rest.find('\n');
  const std::string_view authorization = rest.substr(0, second);
  const std::string_view cookie =
      second == std::string_view::npos ? std::string_view() : rest.substr(second + 1);

  const auto parsed = zelt::cli::ParseRequestTarget(target);
  if (!parsed) return 0;
  if (parsed->path.empty() || parsed->path.front() != '/' || parsed->path.find('\0') != std::string::npos) {
    std::abort();
  }
  const std::string token = "fuzz-token-123";
  const zelt::cli::Access access = zelt::cli::CheckAccess(token, authorization, cookie, *parsed);
  const bool carried = authorization.find(token) != std::string_view::npos ||
                       cookie.find(token) != std::string_view::npos || parsed->token == token;
  if (access != zelt::cli::Access::Denied && !carried) std::abort();
  if (zelt::cli::CheckAccess("", authorization, cookie, *parsed) != zelt::cli::Access::Granted) std::abort();
  return 0;
}
