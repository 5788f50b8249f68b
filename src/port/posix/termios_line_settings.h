#pragma once

#include <termios.h>

#include <cstdint>
#include <optional>

#include "port/os_port.h"

namespace zelt {

// The termios speed constant for a baud rate; nullopt for a rate termios has no constant for.
std::optional<speed_t> SpeedForBaudRate(std::uint32_t baudRate);
// The baud rate of a speed constant; 0 for an unknown one.
std::uint32_t BaudRateForSpeed(speed_t speed);

// The four line settings as termios holds them.
LineSettings LineSettingsOf(const termios& state);

// Makes `state` a binary-transparent line with the given settings: no output processing
// (0x0A stays one 0x0A byte), raw input, receiver on, modem control lines ignored. The
// flow-control flags (CRTSCTS, IXON, IXOFF) stay as they are. False for settings termios
// cannot express.
bool ApplyLineSettings(termios& state, const LineSettings& settings);

}  // namespace zelt
