#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "transfer/job_host.h"
#include "transfer/job_result.h"

namespace zelt {

// The three channel presets of the printer's radio module.
enum class RadioChannel { Channel00 = 0, Channel25 = 25, Channel49 = 49 };

// 0, 25 or 49 to its preset; nullopt for any other number.
std::optional<RadioChannel> RadioChannelFromNumber(int number);

// Exactly four decimal digits.
bool IsRadioPassword(const std::string& password);

// The eight writes of a preset, in order.
std::vector<std::string> RadioPresetWrites(RadioChannel channel, const std::string& password);

// A channel preset: eight writes, each followed by a 300 ms pause. A missing or
// malformed password is refused before the port opens, and the password never
// appears in a message. setBusy(true) runs once the port is open and setBusy(false)
// once it is closed again, so the button can be disabled meanwhile.
JobResult SendRadioPreset(JobHost& host, RadioChannel channel, const std::string& password,
                          const std::function<void(bool busy)>& setBusy = {});

}  // namespace zelt
