#pragma once

namespace zelt {

// Names a printer port: 0 = LPT1, 1..8 = COM1..COM8, 300 = the USB printer.
// A negative value names no port.
using PortCode = int;

inline constexpr PortCode kPortLpt1 = 0;
inline constexpr PortCode kPortUsb = 300;

inline bool IsSerialPortCode(PortCode code) { return code >= 1 && code <= 8; }

}  // namespace zelt
