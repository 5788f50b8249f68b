#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "support/fake_os_port.h"
#include "transfer/job_host.h"

namespace zelt::test {

// A job host that records what a job showed and when it paused, in order, over a
// FakeLink (or any link context a test gives it).
class RecordingHost : public JobHost {
 public:
  explicit RecordingHost(const LinkContext& link, PortCode port = 1) : link_(link), port(port) {}

  PortCode SelectedPortCode() override { return port; }
  const LinkContext& Link() override { return link_; }
  void ShowMessage(const std::string& text) override { events.push_back("message: " + text); }
  void ReportFailure(const std::string& text, const std::string& reason) override {
    events.push_back("failure: " + text);
    reasons.push_back(reason);
  }
  void Pause(std::chrono::milliseconds duration) override {
    events.push_back("pause " + std::to_string(duration.count()));
  }
  void ProcessMessages() override { ++pumps; }

  std::vector<std::string> events;
  std::vector<std::string> reasons;
  int pumps = 0;

 private:
  const LinkContext& link_;

 public:
  PortCode port;
};

}  // namespace zelt::test
