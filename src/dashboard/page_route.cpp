#include "dashboard/page_route.h"

#include <string>

#include "dashboard/dashboard_page.h"
#include "dashboard/http_session.h"

namespace zelt::dashboard {
namespace {

// The page carries its script and style inline and loads nothing else.
constexpr const char* kPagePolicy =
    "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; connect-src 'self'; "
    "img-src 'none'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

}  // namespace

void ReplyWithPage(HttpSession& session, const HttpRequest& request) {
  HttpSession::Response response{boost::beast::http::status::ok, request.version()};
  response.set("Content-Security-Policy", kPagePolicy);
  session.Reply(request, std::move(response), std::string(DashboardPage()), "text/html; charset=utf-8");
}

}  // namespace zelt::dashboard
