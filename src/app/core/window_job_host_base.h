#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "app/core/message_boxes.h"
#include "port/link_context.h"
#include "port/os_port.h"
#include "port/port_prompts.h"
#include "transfer/transfer_host.h"
#include "util/clock.h"

namespace zelt::app {

// What the job hosts of both windows share: the selected port, the link on the system
// clock, the message boxes and the pauses. Each toolkit's host adds the message pump,
// the open dialog, the progress window, the status line and the countdown.
class WindowJobHostBase : public TransferHost, public PortPrompts {
 public:
  using OsPortFactory = std::function<std::unique_ptr<OsPort>()>;

  WindowJobHostBase(std::function<PortCode()> selectedPortCode, MessageBoxes& boxes,
                    OsPortFactory makeOsPort);
  WindowJobHostBase(const WindowJobHostBase&) = delete;
  WindowJobHostBase& operator=(const WindowJobHostBase&) = delete;

  // Asked by the link and the jobs while they wait; true ends the job with Interrupted.
  void SetStopRequest(std::function<bool()> stopRequested) { link_.stopRequested = std::move(stopRequested); }

  PortCode SelectedPortCode() override;
  const LinkContext& Link() override;

  // Also the link's "USB not ready": a plain box with the application title.
  void ShowMessage(const std::string& text) override;
  // The window shows its own text only; the reason is for the command line.
  void ReportFailure(const std::string& text, const std::string& reason) override;

  // "Retry again?" answers Yes or No only: a person is there to decide.
  RetryAnswer AskRetry() override;

  // Blocks the window on purpose: the printer expects the pause to be a quiet line.
  void Pause(std::chrono::milliseconds duration) override;

 protected:
  // After each turn of the message pump: a stop the operator asked for meanwhile (by
  // closing the window) ends the job here with Interrupted, between two writes.
  void ThrowIfStopRequested() const;

 private:
  std::function<PortCode()> selectedPortCode_;
  MessageBoxes& boxes_;
  SystemClock clock_;
  LinkContext link_;
};

}  // namespace zelt::app
