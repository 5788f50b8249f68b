#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "port/os_port.h"
#include "util/clock.h"

namespace zelt {

// Whether a station's printer is there. A printer appears when its device node appears
// (a USB printer, a USB-serial adapter) or, on a serial port whose node is always there
// and that reports its modem lines, when clear-to-send comes on. It goes away when the
// node vanishes or clear-to-send stays off for two seconds.
class PrinterPresence {
 public:
  static constexpr std::chrono::seconds kGoneAfterCtsOff{2};

  // `nodeExists` looks for the device node now; `makeOsPort` and `openName` open the
  // port to read clear-to-send (only for a serial entry).
  PrinterPresence(std::function<bool()> nodeExists, std::function<std::unique_ptr<OsPort>()> makeOsPort,
                  std::string openName, bool serial, Clock& clock);

  // One look each: call them in a loop with a short sleep between.
  bool Appeared();
  bool Gone();
  // The job is about to open the port: the watch lets go of it.
  void Release();

  // True once the port was found always there with modem lines: clear-to-send decides.
  bool WatchesClearToSend() const { return mode_ == Mode::ClearToSend; }

 private:
  enum class Mode { Undecided, Node, ClearToSend };
  std::optional<bool> Decide();  // the reading it took, if any
  std::optional<bool> ReadClearToSend();

  std::function<bool()> nodeExists_;
  std::function<std::unique_ptr<OsPort>()> makeOsPort_;
  std::string openName_;
  bool serial_;
  Clock& clock_;
  Mode mode_ = Mode::Undecided;
  std::unique_ptr<OsPort> port_;
  std::optional<Clock::TimePoint> ctsOffSince_;
};

}  // namespace zelt
