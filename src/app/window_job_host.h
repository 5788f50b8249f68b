#pragma once

#include <functional>
#include <memory>

#include "clock.h"
#include "job_host.h"
#include "link_context.h"
#include "message_boxes.h"
#include "os_port.h"
#include "port_prompts.h"

namespace zelt::app {

// The window's side of every job: the selected port, the link, the message boxes,
// pauses and the message pump.
class WindowJobHost final : public JobHost, public PortPrompts {
 public:
  using OsPortFactory = std::function<std::unique_ptr<OsPort>()>;

  WindowJobHost(std::function<PortCode()> selectedPortCode, MessageBoxes& boxes,
                OsPortFactory makeOsPort);
  WindowJobHost(const WindowJobHost&) = delete;
  WindowJobHost& operator=(const WindowJobHost&) = delete;

  PortCode SelectedPortCode() override;
  const LinkContext& Link() override;

  // Also the link's "USB not ready": a plain box with the application title.
  void ShowMessage(const std::string& text) override;
  // The window shows its own text only; the reason is for the command line.
  void ReportFailure(const std::string& text, const std::string& reason) override;

  // "Retry again?" answers Yes or No only: a person is there to decide.
  RetryAnswer AskRetry() override;

  void Pause(std::chrono::milliseconds duration) override;
  void ProcessMessages() override;

 private:
  std::function<PortCode()> selectedPortCode_;
  MessageBoxes& boxes_;
  SystemClock clock_;
  LinkContext link_;
};

}  // namespace zelt::app
