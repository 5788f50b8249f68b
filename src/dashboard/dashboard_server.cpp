/*
 * Puts an HttpServer together with the routes it answers from: BenchRoutes for a single bench,
 * ScreenRoutes for several stations. Both constructors make the routes, then the server that
 * refers to them, then call Run; the other methods just forward to the server.
 */
#include "dashboard/dashboard_server.h"

#include <utility>

#include "dashboard/bench_routes.h"
#include "dashboard/http_server.h"
#include "dashboard/screen_routes.h"

namespace zelt::dashboard {

// The routes outlive the server: its sessions' streams hold on to them until its
// io_context is gone.
struct DashboardServer::Impl {
  // Members are destroyed in reverse order, so `routes` must stay declared first.
  std::unique_ptr<HttpRoutes> routes;
  std::unique_ptr<HttpServer> server;
};

DashboardServer::DashboardServer(DashboardSource& source, const DashboardServerSetup& setup)
    : impl_(std::make_unique<Impl>()) {
  impl_->routes = std::make_unique<BenchRoutes>(source);
  impl_->server = std::make_unique<HttpServer>(setup, *impl_->routes);
  impl_->server->Run();
}

DashboardServer::DashboardServer(StationsSetup stations) : impl_(std::make_unique<Impl>()) {
  impl_->routes = std::make_unique<ScreenRoutes>(std::move(stations.stations));
  impl_->server = std::make_unique<HttpServer>(stations.server, *impl_->routes);
  impl_->server->Run();
}

// After an explicit Stop() this calls HttpServer::Stop a second time.
DashboardServer::~DashboardServer() { Stop(); }

std::uint16_t DashboardServer::Port() const { return impl_->server->Port(); }

void DashboardServer::Stop() { impl_->server->Stop(); }

}  // namespace zelt::dashboard
