// The Winsock link against listeners on the loopback address, through the Win32 OS
// port and TCom as a job uses them: the bytes and connections that arrive, and each
// way a connection fails.

#include <winsock2.h>
#include <ws2tcpip.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/win32/win32_tcp_link.h"
#include "port/system_os_port.h"
#include "port/tcom.h"
#include "support/fake_os_port.h"
#include "util/interruption.h"

namespace zelt {
namespace {

using namespace std::chrono_literals;

struct Winsock {
  Winsock() { WSAStartup(MAKEWORD(2, 2), &data); }
  ~Winsock() { WSACleanup(); }
  WSADATA data{};
};

// A listener on 127.0.0.1 with a port the system chose. Serving, it takes connections
// one after another and keeps what each brought until its end (or until closeAfter
// bytes, when it closes with bytes unread); not serving, it never accepts.
class LoopbackListener {
 public:
  explicit LoopbackListener(bool serve, std::size_t closeAfter = SIZE_MAX) : closeAfter_(closeAfter) {
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (!serve) {
      int small = 4096;
      setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<char*>(&small), sizeof small);
    }
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener_, 4);
    int length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    if (serve) thread_ = std::thread([this] { Serve(); });
  }
  ~LoopbackListener() {
    closesocket(listener_);  // ends a waiting accept
    if (thread_.joinable()) thread_.join();
  }

  std::string Device() const { return "tcp://127.0.0.1:" + std::to_string(port_); }
  unsigned short Port() const { return port_; }
  // The next connection, taken by the test itself (a listener not serving).
  SOCKET Accept() { return accept(listener_, nullptr, nullptr); }
  std::vector<std::string> Streams() {
    std::lock_guard lock(mutex_);
    return streams_;
  }

 private:
  void Serve() {
    for (;;) {
      SOCKET connection = accept(listener_, nullptr, nullptr);
      if (connection == INVALID_SOCKET) return;
      std::string stream;
      char buffer[65536];
      int got;
      while (stream.size() < closeAfter_ && (got = recv(connection, buffer, sizeof buffer, 0)) > 0) {
        stream.append(buffer, static_cast<std::size_t>(got));
      }
      closesocket(connection);
      std::lock_guard lock(mutex_);
      streams_.push_back(stream);
    }
  }

  SOCKET listener_ = INVALID_SOCKET;
  unsigned short port_ = 0;
  std::size_t closeAfter_;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> streams_;
};

class Win32NetworkPrinter : public ::testing::Test {
 protected:
  // COM1 set to `device`, as the settings file sets it.
  void SetDevice(const std::string& device, NetworkTimeouts timeouts = {}) {
    settings_.portDevices["COM1"] = device;
    settings_.network = timeouts;
    link_.makeOsPort = [this] { return MakeSystemOsPort(settings_); };
    link_.prompts = &prompts_;
    link_.clock = &clock_;
  }

  Winsock winsock_;
  Settings settings_;
  test::ScriptedPrompts prompts_;
  test::ScriptedClock clock_;
  LinkContext link_;
};

TEST_F(Win32NetworkPrinter, AJobsBytesArriveOnOneConnectionPerOpen) {
  LoopbackListener printer(true);
  SetDevice(printer.Device());
  TCom com(link_);
  ASSERT_TRUE(com.Open(1, 100)) << com.LastErrorText();
  EXPECT_TRUE(com.Write("^default\r\n", 10));
  EXPECT_TRUE(com.WriteByte(0x00));
  // A second open within the job: the first connection ends, acknowledged, before it.
  ASSERT_TRUE(com.Open(1, 0)) << com.LastErrorText();
  const std::string body(300000, '\x5A');
  EXPECT_TRUE(com.Write(body.data(), body.size()));
  EXPECT_TRUE(com.Close()) << com.LastErrorText();
  EXPECT_EQ(printer.Streams(), (std::vector<std::string>{std::string("^default\r\n\0", 11), body}));
  EXPECT_TRUE(prompts_.messages.empty());
  EXPECT_EQ(prompts_.retryQuestions, 0);
}

TEST_F(Win32NetworkPrinter, FailuresToConnectSayWhatHappened) {
  std::string refused;
  {
    LoopbackListener gone(false);
    refused = gone.Device();
  }
  const struct {
    std::string device;
    std::string says;
  } cases[] = {
      {refused, "the printer refused the connection (127.0.0.1:"},
      {"tcp://printer.invalid", "the name printer.invalid does not resolve"},
      {"tcp://[::1", "needs its closing ']'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.device);
    SetDevice(c.device, {2000ms, 60000ms, 30000ms});
    TCom com(link_);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(com.Open(1, 100));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    EXPECT_NE(com.LastErrorText().find(c.says), std::string::npos) << com.LastErrorText();
  }
}

// A stop request ends a connect that gets no answer (the listener's queue is full) at
// once, not when the connect time-out runs out.
TEST_F(Win32NetworkPrinter, AStopEndsAConnectThatGetsNoAnswer) {
  LoopbackListener silent(false);
  std::vector<SOCKET> fillers;
  for (int i = 0; i < 8; ++i) {  // more than its queue holds
    SOCKET filler = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    u_long nonBlocking = 1;
    ioctlsocket(filler, FIONBIO, &nonBlocking);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<u_short>(std::stoi(silent.Device().substr(16))));
    connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
    fillers.push_back(filler);
  }
  std::this_thread::sleep_for(200ms);
  SetDevice(silent.Device(), {60000ms, 60000ms, 30000ms});
  const auto start = std::chrono::steady_clock::now();
  link_.stopRequested = [start] { return std::chrono::steady_clock::now() - start > 1s; };
  TCom com(link_);
  EXPECT_THROW(com.Open(1, 100), Interrupted);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);  // the connect time-out is a minute
  for (SOCKET filler : fillers) closesocket(filler);
}

TEST_F(Win32NetworkPrinter, APrinterThatClosesOrStopsReadingFailsTheWrite) {
  const std::string body(16 << 20, '\x33');
  {
    LoopbackListener closing(true, 64 << 10);
    SetDevice(closing.Device());
    TCom com(link_);
    ASSERT_TRUE(com.Open(1, 100)) << com.LastErrorText();
    EXPECT_FALSE(com.Write(body.data(), body.size()));
    EXPECT_NE(com.LastErrorText().find("the printer closed or lost the connection"), std::string::npos)
        << com.LastErrorText();
    EXPECT_NE(com.LastErrorText().find("write failed after "), std::string::npos) << com.LastErrorText();
  }
  {
    LoopbackListener stalled(false);  // the connection waits in the queue, never read
    SetDevice(stalled.Device(), {2000ms, 1000ms, 1000ms});
    TCom com(link_);
    ASSERT_TRUE(com.Open(1, 100)) << com.LastErrorText();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(com.Write(body.data(), body.size()));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 15s);
    EXPECT_NE(com.LastErrorText().find("the printer stopped taking data: nothing went out for 1 s"),
              std::string::npos)
        << com.LastErrorText();
  }
}

// Stopped while its bytes wait in the buffers (the write, or the wait for the printer's
// close), a job resets its connection: the printer reads what had reached it, never the
// rest of what the link had taken. (Under Wine the stream then ends without the reset
// Windows and Linux send; the Linux test sees that.)
TEST_F(Win32NetworkPrinter, AStopResetsTheConnectionInsteadOfHandingOverTheRest) {
  const struct {
    const char* step;
    std::size_t bytes;  // more than the buffers hold: the write stalls; else the drain waits
  } cases[] = {{"write", std::size_t{32} << 20}, {"drain", 12000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    LoopbackListener printer(false);
    std::atomic<bool> stop{false};
    Win32TcpLink link;
    link.SetStopRequest([&stop] { return stop.load(); });
    ASSERT_TRUE(link.Connect(TcpAddress{"127.0.0.1", printer.Port()}, {})) << link.LastErrorText();
    const SOCKET connection = printer.Accept();
    ASSERT_NE(connection, INVALID_SOCKET);

    const std::string job(c.bytes, '\x5a');
    std::thread stopper([&stop] {
      std::this_thread::sleep_for(300ms);
      stop = true;
    });
    const bool ended =
        link.Write(reinterpret_cast<const std::uint8_t*>(job.data()), job.size()) && link.Finish();
    stopper.join();
    link.Close();
    EXPECT_FALSE(ended);
    EXPECT_NE(link.LastErrorText().find("stopped on request"), std::string::npos) << link.LastErrorText();

    std::size_t received = 0;
    char buffer[65536];
    int got = 0;
    while ((got = recv(connection, buffer, sizeof buffer, 0)) > 0) received += static_cast<std::size_t>(got);
    closesocket(connection);
    EXPECT_GT(link.LastWriteAccepted(), 0u);
    EXPECT_LT(received, link.LastWriteAccepted());
  }
}

}  // namespace
}  // namespace zelt
