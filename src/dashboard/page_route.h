#pragma once

#include "dashboard/http_routes.h"

namespace zelt::dashboard {

// The page itself, for "/" and "/index.html" of either server.
void ReplyWithPage(HttpSession& session, const HttpRequest& request);

}  // namespace zelt::dashboard
