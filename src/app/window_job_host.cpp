/*
 * Puts a job's messages and questions into message boxes, and lends the link a port factory, a
 * clock and itself as the prompts.
 */
#include "window_job_host.h"

#include <QCoreApplication>
#include <thread>
#include <utility>

#include "app_title.h"

namespace zelt::app {

WindowJobHost::WindowJobHost(std::function<PortCode()> selectedPortCode, MessageBoxes& boxes,
                             OsPortFactory makeOsPort)
    : selectedPortCode_(std::move(selectedPortCode)), boxes_(boxes) {
  link_.makeOsPort = std::move(makeOsPort);
  // The link holds pointers into this object, so a copied host would still point at the first one;
  // that is why the header deletes copying.
  link_.prompts = this;
  link_.clock = &clock_;
}

PortCode WindowJobHost::SelectedPortCode() { return selectedPortCode_(); }

const LinkContext& WindowJobHost::Link() { return link_; }

void WindowJobHost::ShowMessage(const std::string& text) { boxes_.Plain(kAppTitle, text); }

void WindowJobHost::ReportFailure(const std::string& text, const std::string& /*reason*/) {
  boxes_.Plain(kAppTitle, text);
}

RetryAnswer WindowJobHost::AskRetry() {
  return boxes_.AskYesNo(kRetryCaption, kRetryText) ? RetryAnswer::Yes : RetryAnswer::No;
}

// Blocks the window on purpose: the printer expects the pause to be a quiet line.
void WindowJobHost::Pause(std::chrono::milliseconds duration) {
  std::this_thread::sleep_for(duration);
}

// Handles the events already waiting and returns without waiting for more.
void WindowJobHost::ProcessMessages() { QCoreApplication::processEvents(); }

}  // namespace zelt::app
