/*
 * Answers what jobs and the link ask of a window by forwarding to the message boxes, the port
 * callback and one LinkContext, which the constructor fills and SetStopRequest completes.
 */
#include "app/core/window_job_host_base.h"

#include <thread>
#include <utility>

#include "app/core/app_title.h"
#include "util/interruption.h"

namespace zelt::app {

WindowJobHostBase::WindowJobHostBase(std::function<PortCode()> selectedPortCode, MessageBoxes& boxes,
                                     OsPortFactory makeOsPort)
    : selectedPortCode_(std::move(selectedPortCode)), boxes_(boxes) {
  link_.makeOsPort = std::move(makeOsPort);
  // The link points back into this object, so a copied host would still refer to the original's
  // prompts and clock; copying is deleted for that.
  link_.prompts = this;
  link_.clock = &clock_;
}

PortCode WindowJobHostBase::SelectedPortCode() { return selectedPortCode_(); }

const LinkContext& WindowJobHostBase::Link() { return link_; }

void WindowJobHostBase::ShowMessage(const std::string& text) { boxes_.Plain(kAppTitle, text); }

void WindowJobHostBase::ReportFailure(const std::string& text, const std::string& /*reason*/) {
  boxes_.Plain(kAppTitle, text);
}

RetryAnswer WindowJobHostBase::AskRetry() {
  return boxes_.AskYesNo(kRetryCaption, kRetryText) ? RetryAnswer::Yes : RetryAnswer::No;
}

void WindowJobHostBase::ThrowIfStopRequested() const {
  // The callback is empty until SetStopRequest sets it, and calling an empty std::function throws
  // std::bad_function_call.
  if (link_.stopRequested && link_.stopRequested()) throw Interrupted();
}

void WindowJobHostBase::Pause(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

}  // namespace zelt::app
