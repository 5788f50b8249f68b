#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "port/link_context.h"
#include "port/port_code.h"

namespace zelt {

// Thrown when a serial port refuses its line settings.
class PortStateError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The time-out hints a job opens the link with. Below kOpenHintLong a freshly opened
// device gets its event mask and write time-outs set; every job stays below it.
inline constexpr int kOpenHintNone = 0;     // font, table, raw file, radio and reading jobs
inline constexpr int kOpenHintShort = 100;  // firmware jobs and one-line commands
inline constexpr int kOpenHintLong = 500;   // the device keeps the event mask and time-outs it has

// The write-only printer link. A job builds one, opens it by PortCode, writes and
// closes; destruction closes it on every other path.
class TCom {
 public:
  explicit TCom(const LinkContext& context);
  ~TCom();
  TCom(const TCom&) = delete;
  TCom& operator=(const TCom&) = delete;

  bool Open(PortCode code, int timeoutHint);
  bool OpenDevice(const std::string& deviceName, int timeoutHint);
  // False when the device could not confirm it took every byte (the reason is in
  // LastErrorText); the link is closed either way.
  bool Close();

  // Both return false when a byte could not be handed to the system (the reason is in
  // LastErrorText) or when the operator's front end gave up waiting for clear-to-send.
  // Both throw Interrupted once the context's stop request answers true while they wait.
  bool Write(const void* data, std::size_t count);
  bool WriteByte(std::uint8_t value);
  // How many bytes of the last Write or WriteByte went out, a failed one included.
  std::size_t LastWriteAccepted() const { return lastWriteAccepted_; }
  // Of what went out, how much the device had not acknowledged when it last failed.
  std::size_t Unacknowledged() const { return os_->Unacknowledged(); }
  // The most bytes one Write should carry on the open device; 0: no preference.
  std::size_t PreferredWriteSize() const;
  // Whether the last Open or write failed because the front end gave up waiting for
  // clear-to-send (not because the operator answered No).
  bool GaveUpOnClearToSend() const { return gaveUp_; }

  void SetPortState(std::uint32_t baudRate, char parity, std::uint8_t dataBits, int stopBits);
  void SetBaudRate(int baudRate);
  bool WaitClearToSend();

  static std::uint8_t ParityCode(char parity);
  static std::uint8_t StopBitsCode(int stopBits);

  // Why the last Open or write failed, worded by the system where it has a word for it.
  std::string LastErrorText() const;

  bool IsOpen() const;
  const std::string& DeviceName() const { return deviceName_; }
  PortCode Code() const { return portCode_; }

 private:
  enum class WaitResult { Clear, Declined, GaveUp };
  WaitResult WaitForClearToSend();
  bool WriteWhenClear(const std::uint8_t* data, std::size_t count);
  void ThrowIfStopRequested() const;

  std::unique_ptr<OsPort> os_;
  PortPrompts& prompts_;
  Clock& clock_;
  std::string deviceName_;
  PortCode portCode_ = 0;
  std::string ownError_;  // a failure the link itself found; takes precedence
  std::function<bool()> stopRequested_;
  std::size_t lastWriteAccepted_ = 0;
  bool gaveUp_ = false;
};

}  // namespace zelt
