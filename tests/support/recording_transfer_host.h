/*
 * Stands in for the transfer window by forwarding the plain job calls to a RecordingHost and
 * keeping the rest in public fields. Showing and hiding the progress window and starting the
 * countdown go into the same plain.events list as messages and pauses, so a test can check their
 * order against each other. Colour, gauge and status line changes stay out of that list.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "support/recording_host.h"
#include "transfer/gauge_range.h"
#include "transfer/transfer_host.h"

namespace zelt::test {

// A transfer host that answers the file dialog from the test and records the progress
// window, the status line and the countdown next to the plain job events.
class RecordingTransferHost : public TransferHost {
 public:
  // plain keeps a reference to link, so the link must outlive this host.
  explicit RecordingTransferHost(const LinkContext& link, PortCode port = 1) : plain(link, port) {}

  PortCode SelectedPortCode() override { return plain.SelectedPortCode(); }
  const LinkContext& Link() override { return plain.Link(); }
  void ShowMessage(const std::string& text) override { plain.ShowMessage(text); }
  void ReportFailure(const std::string& text, const std::string& reason) override {
    plain.ReportFailure(text, reason);
  }
  void Pause(std::chrono::milliseconds duration) override { plain.Pause(duration); }
  void ProcessMessages() override { plain.ProcessMessages(); }

  std::optional<std::string> ChooseFile(const std::string& filter) override {
    filters.push_back(filter);
    // The same answer is given on each call, and it is an empty optional until the test sets
    // chosenFile.
    return chosenFile;
  }
  void ShowProgress() override {
    plain.events.push_back("show progress");
    progressShown = true;
  }
  void HideProgress() override {
    plain.events.push_back("hide progress");
    progressShown = false;
  }
  void SetProgressColor(GaugeColor value) override { color = value; }
  void SetProgressMax(std::int64_t value) override { gauge.SetMaxValue(value); }
  void SetProgress(std::int64_t value) override { gauge.SetProgress(value); }
  // Reads the gauge that SetProgressMax and SetProgress write, so the job gets the gauge's own
  // answer.
  std::int64_t Progress() override { return gauge.Progress(); }
  void SetStatusLine(const std::string& text) override { statusLines.push_back(text); }
  void StartCountdown() override { plain.events.push_back("countdown"); }

  RecordingHost plain;
  std::optional<std::string> chosenFile;
  std::vector<std::string> filters;
  GaugeRange gauge;
  GaugeColor color = GaugeColor::Red;
  bool progressShown = false;
  std::vector<std::string> statusLines;
};

}  // namespace zelt::test
