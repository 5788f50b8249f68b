#pragma once

#include <chrono>
#include <string>

#include "port/link_context.h"
#include "port/port_code.h"

namespace zelt {

// What a job needs from its front end (the window, the command line, a test recorder).
class JobHost {
 public:
  virtual ~JobHost() = default;

  // The PortCode of the selected port entry, read anew at every open.
  virtual PortCode SelectedPortCode() = 0;
  virtual const LinkContext& Link() = 0;

  // A plain message box with the application title as caption.
  virtual void ShowMessage(const std::string& text) = 0;
  // A job that failed: the window shows its text; the command line adds the reason.
  virtual void ReportFailure(const std::string& text, const std::string& reason) = 0;

  // A fixed pause that blocks without running the message pump.
  virtual void Pause(std::chrono::milliseconds duration) = 0;
  // Runs the window's queued messages.
  virtual void ProcessMessages() = 0;
};

}  // namespace zelt
