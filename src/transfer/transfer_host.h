#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "transfer/file_loading.h"
#include "transfer/job_host.h"

namespace zelt {

enum class GaugeColor { Blue, Red };

// What the file jobs need beyond a plain job: the file choice, the progress window,
// the status line and the countdown.
class TransferHost : public JobHost {
 public:
  // The open dialog, starting in the program's folder; nullopt when cancelled.
  // `filter` is in the "description|pattern|description|pattern" form.
  virtual std::optional<std::string> ChooseFile(const std::string& filter) = 0;
  // The chosen file's bytes, at most `limit` of them (LoadWholeFile's rules), read now;
  // a front end that serves several printers with one file hands every job the same
  // copy. Throws FileReadError (FileTooLargeError over the limit) or Interrupted.
  virtual std::shared_ptr<const std::vector<std::uint8_t>> LoadFile(const std::string& path,
                                                                    std::int64_t limit) {
    return std::make_shared<const std::vector<std::uint8_t>>(
        LoadWholeFile(path, limit, Link().stopRequested));
  }

  virtual void ShowProgress() = 0;
  virtual void HideProgress() = 0;
  virtual void SetProgressColor(GaugeColor color) = 0;
  // The gauge's range rules apply (GaugeRange): a maximum of 0 is ignored and the
  // progress is kept within the range.
  virtual void SetProgressMax(std::int64_t value) = 0;
  virtual void SetProgress(std::int64_t value) = 0;
  virtual std::int64_t Progress() = 0;

  // The text of the main window's status bar.
  virtual void SetStatusLine(const std::string& text) = 0;

  // The byte count the transfer loop showed last ("1300 Bytes"). It belongs to this host
  // and keeps its value from one job to the next, as the window's status line does.
  std::string& StatusText() { return statusText_; }
  const std::string& StatusText() const { return statusText_; }
  // The CRC-16 the last firmware job sent after its body (both firmware jobs send one;
  // only "Download Firmware" writes it into the status line). nullopt: none since the
  // front end cleared it.
  const std::optional<std::uint16_t>& JobCrc() const { return jobCrc_; }
  void SetJobCrc(std::optional<std::uint16_t> crc) { jobCrc_ = crc; }

  // The five-second red countdown on the progress window; returns at once.
  virtual void StartCountdown() = 0;

 private:
  std::string statusText_;
  std::optional<std::uint16_t> jobCrc_;
};

}  // namespace zelt
