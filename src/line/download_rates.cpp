/*
 * Feeds each row's sent count into a rate kept per label, and starts that rate over whenever the
 * row's sendStart changes.
 */
#include "line/download_rates.h"

namespace zelt {

std::optional<double> DownloadRates::Of(const PrinterRow& row, Clock::TimePoint now) {
  Download& download = downloads_[row.spec.label];
  if (download.sendStart != row.sendStart) {
    download.sendStart = row.sendStart;
    download.rate.Restart();
  }
  if (!row.sendStart || IsFinal(row.state)) return std::nullopt;
  download.rate.Add(now, row.sent);
  return download.rate.Rate();
}

}  // namespace zelt
