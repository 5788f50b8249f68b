#pragma once

#include <string_view>

namespace zelt::dashboard {

// The dashboard's one page (page/dashboard.html, built into the program): its style
// and script inline, nothing fetched from elsewhere.
std::string_view DashboardPage();

}  // namespace zelt::dashboard
