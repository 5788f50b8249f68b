#pragma once

namespace zelt {

// Names a printer port: 0 = LPT1, 1..8 = COM1..COM8, 300 = the USB printer.
// A negative value names no port.
using PortCode = int;

inline constexpr PortCode kPortLpt1 = 0;
inline constexpr PortCode kPortUsb = 300;
// The baud rate every serial entry opens at (and its caption in the port list names).
inline constexpr int kSerialBaudRate = 115200;
// COM7 keeps whatever line settings its device has; the link never sets them.
inline constexpr PortCode kPortKeepsLineSettings = 7;

inline bool IsSerialPortCode(PortCode code) { return code >= 1 && code <= 8; }

}  // namespace zelt
