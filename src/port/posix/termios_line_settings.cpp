/*
 * Translates between LineSettings and the flag bits and speed constants of termios, with one table
 * for both directions of the speed lookup. The functions work on memory alone: PosixOsPort fetches
 * the state before and hands it to the driver after. Parity is 0 for none, 1 for odd and 2 for
 * even; stop bits are 0 for one, 1 for one and a half and 2 for two.
 */
#include "port/posix/termios_line_settings.h"

#include <array>
#include <utility>

namespace zelt {
namespace {

constexpr std::array<std::pair<std::uint32_t, speed_t>, 31> kSpeeds = {{
    {50, B50},
    {75, B75},
    {110, B110},
    {134, B134},
    {150, B150},
    {200, B200},
    {300, B300},
    {600, B600},
    {1200, B1200},
    {1800, B1800},
    {2400, B2400},
    {4800, B4800},
    {9600, B9600},
    {19200, B19200},
    {38400, B38400},
    {57600, B57600},
    {115200, B115200},
    {230400, B230400},
    {460800, B460800},
    {500000, B500000},
    {576000, B576000},
    {921600, B921600},
    {1000000, B1000000},
    {1152000, B1152000},
    {1500000, B1500000},
    {2000000, B2000000},
    {2500000, B2500000},
    {3000000, B3000000},
    {3500000, B3500000},
    {4000000, B4000000},
    {0, B0},
}};

}  // namespace

std::optional<speed_t> SpeedForBaudRate(std::uint32_t baudRate) {
  for (const auto& [rate, speed] : kSpeeds) {
    // B0 asks the driver to hang up, so rate 0 is refused as a setting although the table holds it
    // for the way back.
    if (rate == baudRate && rate != 0) return speed;
  }
  return std::nullopt;
}

std::uint32_t BaudRateForSpeed(speed_t speed) {
  for (const auto& [rate, constant] : kSpeeds) {
    if (constant == speed) return rate;
  }
  return 0;
}

LineSettings LineSettingsOf(const termios& state) {
  LineSettings settings;
  settings.BaudRate = BaudRateForSpeed(cfgetospeed(&state));
  // PARODD counts only while PARENB is set; without it the parity is none.
  settings.Parity = (state.c_cflag & PARENB) == 0 ? 0 : (state.c_cflag & PARODD) != 0 ? 1 : 2;
  switch (state.c_cflag & CSIZE) {
    case CS5: settings.ByteSize = 5; break;
    case CS6: settings.ByteSize = 6; break;
    case CS7: settings.ByteSize = 7; break;
    default: settings.ByteSize = 8; break;
  }
  // Code 1 cannot come back from here: one and a half stop bits reads as 2. A comparison after
  // setting therefore has to use the converted state, not the request.
  settings.StopBits = (state.c_cflag & CSTOPB) != 0 ? 2 : 0;
  return settings;
}

bool ApplyLineSettings(termios& state, const LineSettings& settings) {
  const std::optional<speed_t> speed = SpeedForBaudRate(settings.BaudRate);
  if (!speed) return false;
  tcflag_t size = 0;
  switch (settings.ByteSize) {
    case 5: size = CS5; break;
    case 6: size = CS6; break;
    case 7: size = CS7; break;
    case 8: size = CS8; break;
    default: return false;
  }
  // This is the last check before the first change, so a false return leaves the caller's state
  // untouched.
  if (settings.Parity > 2 || settings.StopBits > 2) return false;

  state.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL);
  state.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  state.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  state.c_cc[VMIN] = 1;
  state.c_cc[VTIME] = 0;

  // The old fields must go first, as CSIZE covers more than one bit: on Linux, CS6 added to a
  // leftover CS7 would read as CS8.
  state.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB);
  state.c_cflag |= size | CLOCAL | CREAD;
  if (settings.Parity != 0) state.c_cflag |= PARENB;
  if (settings.Parity == 1) state.c_cflag |= PARODD;
  // Termios knows one or two stop bits; one and a half (code 1) is two with 5 data bits.
  if (settings.StopBits != 0) state.c_cflag |= CSTOPB;

  cfsetospeed(&state, *speed);
  cfsetispeed(&state, *speed);
  return true;
}

}  // namespace zelt
