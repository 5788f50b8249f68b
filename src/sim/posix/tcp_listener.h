#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "net/tcp_device.h"
#include "sim/posix/printer_input.h"

namespace zelt::sim {

// A network printer's raw port: one connection at a time, each read to its end, then
// the next one is taken. The decoder sees the connections' bytes one after another, as
// a printer's interpreter does, so a job whose header and body come on two connections
// is one job. Each connection is told on standard error with its byte count.
class TcpListener final : public PrinterInput {
 public:
  // Throws std::runtime_error with a message for the user. baud > 0 keeps the receive
  // buffer small, so a sender feels the pace of reading.
  TcpListener(const TcpAddress& address, long baud);
  ~TcpListener() override;
  TcpListener(const TcpListener&) = delete;
  TcpListener& operator=(const TcpListener&) = delete;

  int Fd() const override { return connection_ >= 0 ? connection_ : listener_; }
  ssize_t Read(std::uint8_t* buffer, std::size_t size) override;
  std::string Where() const override { return where_; }

  // The port closes (connects are refused) with the connection; Appear listens again
  // on the same port.
  void Vanish() override;
  void Appear() override;
  bool Present() const override { return listener_ >= 0; }
  bool Connected() const override { return connection_ >= 0; }
  bool TakeWaitingConnection() override;
  // Ends the connection with a reset, not an orderly close.
  void ResetConnection() override;
  void KeepEndedConnections(bool keep) override;

 private:
  void Listen(const TcpAddress& address);
  void Accept();
  void EndConnection();

  TcpAddress bound_;  // where it listens: the port picked, when 0 was asked for
  int listener_ = -1;
  int connection_ = -1;
  int receiveBuffer_ = 0;  // 0: the system's
  std::string where_;
  std::string peer_;
  std::uint64_t connections_ = 0;
  std::uint64_t bytes_ = 0;  // of the current connection
  bool keepEnded_ = false;
  std::vector<int> kept_;  // ended connections held open
};

}  // namespace zelt::sim
