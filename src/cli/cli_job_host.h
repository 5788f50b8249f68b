#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "clock.h"
#include "console.h"
#include "job_host.h"
#include "link_context.h"
#include "os_port.h"
#include "port_prompts.h"

namespace zelt::cli {

// The command line's side of a job: messages go to standard error, "Retry again?" is
// asked on a terminal, and a script without one is never left waiting for ever.
class CliJobHost final : public JobHost, public PortPrompts {
 public:
  using OsPortFactory = std::function<std::unique_ptr<OsPort>()>;

  CliJobHost(PortCode port, OsPortFactory makeOsPort, Console console, Clock& clock,
             std::chrono::milliseconds ctsTimeout, bool quiet);

  // JobHost
  PortCode SelectedPortCode() override { return port_; }
  const LinkContext& Link() override { return link_; }
  void ShowMessage(const std::string& text) override;  // also PortPrompts::ShowMessage
  void ReportFailure(const std::string& text, const std::string& reason) override;
  void Pause(std::chrono::milliseconds duration) override { clock_.Sleep(duration); }
  void ProcessMessages() override {}

  // PortPrompts
  RetryAnswer AskRetry() override;

  // A line that only tells what is going on; --quiet drops it.
  void Inform(const std::string& text);

 private:
  RetryAnswer AskPerson();
  RetryAnswer AnswerScript();

  PortCode port_;
  Console console_;
  Clock& clock_;
  std::chrono::milliseconds ctsTimeout_;
  bool quiet_;
  LinkContext link_;
  std::optional<Clock::TimePoint> firstQuestion_;
};

}  // namespace zelt::cli
