#include "line/bench_dashboard.h"

#include <span>

#include "dashboard/dashboard_urls.h"
#include "util/file_path.h"
#include "util/sha256.h"

namespace zelt {

BenchDashboard::BenchDashboard(const BenchDashboardSetup& setup, LineBoard& board)
    : model_(setup.bench, board.RunClock()),
      token_(dashboard::DashboardToken(setup.address, setup.givenToken)),
      tokenMade_(!token_.empty() && setup.givenToken.empty()),
      server_(std::make_unique<dashboard::DashboardServer>(
          model_, dashboard::DashboardServerSetup{setup.address, token_, setup.hosts})),
      urls_(dashboard::DashboardUrlsHere(setup.address, server_->Port())) {
  board.AddEvents(&model_);
}

void BenchDashboard::FileRead(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  // The first file a job reads is the one it sends; a recipe's later files are its steps'.
  if (fileShown_) return;
  fileShown_ = true;
  model_.SetJobFile(PathText(FilePath(path).filename()), static_cast<std::int64_t>(bytes.size()),
                    Sha256Hex(std::span<const std::uint8_t>(bytes)));
}

}  // namespace zelt
