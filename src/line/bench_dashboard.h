#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dashboard/dashboard_access.h"
#include "dashboard/dashboard_server.h"
#include "line/bench_model.h"
#include "line/line_board.h"

namespace zelt {

// What a run's dashboard serves and how it lets people in.
struct BenchDashboardSetup {
  BenchModel::Setup bench;
  dashboard::DashboardAddress address;
  std::string givenToken;          // empty: none given (loopback serves without one)
  std::vector<std::string> hosts;  // further names a request's Host may carry
};

// A run's dashboard: the model fed by the board's events, the server showing it. The
// command line and the window serve a bench alike, with the same access rules: off
// loopback a token is always asked for, made here when none was given.
class BenchDashboard {
 public:
  // Listens at once: throws std::runtime_error saying why when the address cannot serve.
  // The board tells it every event from then on: it must outlive the board's workers.
  BenchDashboard(const BenchDashboardSetup& setup, LineBoard& board);
  BenchDashboard(const BenchDashboard&) = delete;
  BenchDashboard& operator=(const BenchDashboard&) = delete;

  // Where a browser opens it, the first one to show first.
  const std::vector<std::string>& Urls() const { return urls_; }
  // The token it asks for; empty when anyone on this machine may look.
  const std::string& Token() const { return token_; }
  // The token was made here (none was given): the operator must be told it.
  bool TokenMade() const { return tokenMade_; }
  std::uint16_t Port() const { return server_->Port(); }

  // The job's file was read: the header shows its name, size and SHA-256.
  void FileRead(const std::string& path, const std::vector<std::uint8_t>& bytes);
  // The run is over: the browsers are told and the server stops.
  void Stop() { server_->Stop(); }

 private:
  BenchModel model_;
  std::string token_;
  bool tokenMade_ = false;
  std::unique_ptr<dashboard::DashboardServer> server_;
  std::vector<std::string> urls_;
  bool fileShown_ = false;
};

}  // namespace zelt
