#include "transfer/radio_jobs.h"

#include <chrono>

#include "transfer/job_steps.h"
#include "transfer/messages.h"

namespace zelt {
namespace {

using namespace std::chrono_literals;

constexpr auto kRadioPause = 300ms;

constexpr const char* kWhereToSetPassword =
    "set it as password in the [radio] section of settings.ini, or give --password to zelt-dl";

}  // namespace

std::optional<RadioChannel> RadioChannelFromNumber(int number) {
  switch (number) {
    case 0: return RadioChannel::Channel00;
    case 25: return RadioChannel::Channel25;
    case 49: return RadioChannel::Channel49;
    default: return std::nullopt;
  }
}

bool IsRadioPassword(const std::string& password) {
  if (password.size() != 4) return false;
  for (const char c : password) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::vector<std::string> RadioPresetWrites(RadioChannel channel, const std::string& password) {
  std::vector<std::string> writes;
  writes.push_back(std::string{'\x10', '\x04', '\r'});
  writes.push_back("pw=" + password + "\r");
  writes.push_back("chan=" + std::to_string(static_cast<int>(channel)) + "\r");
  writes.push_back("hop=0\r");
  for (int i = 0; i < 4; ++i) writes.push_back("txp" + std::to_string(i) + "=350\r");
  return writes;
}

JobResult SendRadioPreset(JobHost& host, RadioChannel channel, const std::string& password,
                          const std::function<void(bool busy)>& setBusy) {
  if (password.empty()) {
    host.ReportFailure(
        std::string("No radio password is set: ") + kWhereToSetPassword + " (four decimal digits)", {});
    return JobResult::Refused;
  }
  if (!IsRadioPassword(password)) {
    host.ReportFailure(std::string("The radio password must be four decimal digits: ") + kWhereToSetPassword,
                       {});
    return JobResult::Refused;
  }

  return SendBlocks(host, RadioPresetWrites(channel, password),
                    {.openFailureText = kOpenPortFailed,
                     .timeoutHint = kOpenHintNone,
                     .pauseAfterEach = kRadioPause,
                     .setBusy = setBusy});
}

}  // namespace zelt
