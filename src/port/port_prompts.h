#pragma once

#include <string>

namespace zelt {

inline constexpr const char* kUsbNotReadyText = "USB not ready";
inline constexpr const char* kRetryText = "Retry again?";
inline constexpr const char* kRetryCaption = "Time-out";

// The answer to "Retry again?". GiveUp is for front ends that cannot wait for a person
// (a script without a terminal): it ends the wait even where No would only start it over.
enum class RetryAnswer { Yes, No, GiveUp };

// The questions and notices the link puts to the operator.
class PortPrompts {
 public:
  virtual ~PortPrompts() = default;
  virtual void ShowMessage(const std::string& text) = 0;
  // "Retry again?", caption "Time-out", Yes/No, warning icon.
  virtual RetryAnswer AskRetry() = 0;
  // The link found clear-to-send off and starts waiting for it; the questions of this
  // wait follow. A front end that gives up after a while counts from here.
  virtual void ClearToSendWaitStarted() {}
};

}  // namespace zelt
