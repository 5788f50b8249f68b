#pragma once

#include <string>

#include "sim/posix/printer_input.h"

namespace zelt::sim {

// A pseudo-terminal whose slave device is linked at a path of the user's choice, so a
// sender can open that path as its serial port. The slave stays open here too: the
// pseudo-terminal outlives the sender's close, and the sender can open it again.
class PtyLink final : public PrinterInput {
 public:
  // Throws std::runtime_error with a message for the user.
  explicit PtyLink(std::string linkPath);
  ~PtyLink() override;
  PtyLink(const PtyLink&) = delete;
  PtyLink& operator=(const PtyLink&) = delete;

  int MasterFd() const { return master_; }
  int Fd() const override { return master_; }
  ssize_t Read(std::uint8_t* buffer, std::size_t size) override;
  std::string Where() const override { return linkPath_; }
  const std::string& SlavePath() const { return slavePath_; }
  const std::string& LinkPath() const { return linkPath_; }

  // Removes the link if it still points at this pseudo-terminal.
  void RemoveLink();

  // The printer unplugged: the pseudo-terminal is closed (the sender's writes fail) and
  // the link removed. Appear makes a new one at the same path.
  void Vanish() override;
  void Appear() override;
  bool Present() const override { return master_ >= 0; }
  // Stops the sender's output as a serial driver does when clear-to-send drops with
  // hardware flow control: its writes block. A pseudo-terminal has no modem lines, so
  // the sender cannot ask for clear-to-send itself.
  void HoldSender(bool hold) override;
  bool CanHoldSender() const override { return true; }

 private:
  void Open();
  void Shut();
  void CreateLink();

  std::string linkPath_;
  std::string slavePath_;
  int master_ = -1;
  int slave_ = -1;
  bool linked_ = false;
};

}  // namespace zelt::sim
