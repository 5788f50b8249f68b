#pragma once

#include <termios.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace zelt::test {

// A pseudo-terminal standing in for a printer on a serial line: the program under test
// opens SlavePath(); the test reads what arrived from the master side.
class PtyPair {
 public:
  PtyPair();
  ~PtyPair();
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  const std::string& SlavePath() const { return slavePath_; }

  // Reads until `count` bytes have arrived or `timeout` passes.
  std::vector<std::uint8_t> Read(std::size_t count,
                                 std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // Reads whatever arrives until the line has been quiet for `quiet`.
  std::vector<std::uint8_t> ReadUntilQuiet(std::chrono::milliseconds quiet = std::chrono::milliseconds(300));

  // Everything written into the line so far, with no wait for silence: puts EndMarker()
  // into the line behind it and reads up to the marker (throws when the marker has not
  // come through within `bound`). Call it once the writer is done or waits on the test,
  // so that nothing it writes can follow the marker.
  std::vector<std::uint8_t> ReadAllWritten(std::chrono::milliseconds bound = std::chrono::seconds(10));
  // Writes into the line from the slave side, as the program under test does.
  void WriteAsSlave(const std::vector<std::uint8_t>& bytes) const;
  // Bytes no job sends: what ReadAllWritten writes behind the job's bytes.
  static const std::vector<std::uint8_t>& EndMarker();

  // The slave side's line settings (a master sees its slave's settings).
  termios SlaveSettings() const;
  // Puts the slave side in a known non-raw state: 9600 baud, two stop bits, output
  // processing on (a pseudo-terminal always reports 8 data bits without parity).
  void SetSlaveSettingsForTest();

 private:
  int master_ = -1;
  std::string slavePath_;
};

}  // namespace zelt::test
