// Throughput of the checksum and of the transfer loop with each job's settings, to a
// link that accepts every write at once (so the figures are the loop's own cost).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "port/link_context.h"
#include "port/tcom.h"
#include "transfer/checksums/crc16.h"
#include "transfer/gauge_range.h"
#include "transfer/job_body_settings.h"
#include "transfer/send_file_body.h"
#include "transfer/transfer_host.h"
#include "util/clock.h"

namespace zelt {
namespace {

// Byte i is (i * 31 + 7) modulo 256, so the body starts 7, 38, 69. As 31 is odd, all 256 values
// come up before the pattern repeats, and each run measures the same bytes.
std::vector<std::uint8_t> Body(std::size_t size) {
  std::vector<std::uint8_t> body(size);
  for (std::size_t i = 0; i < size; ++i) body[i] = static_cast<std::uint8_t>(i * 31 + 7);
  return body;
}

// Answers at once with no device behind it; the open flag is its only state.
class NullOsPort final : public OsPort {
 public:
  bool Open(const std::string&) override { return open_ = true; }
  bool IsOpen() const override { return open_; }
  void Close() override { open_ = false; }
  void PrepareEvents() override {}
  DeviceTraits Traits(const std::string&, PortCode) const override { return {true, false, false}; }
  bool GetLineSettings(LineSettings&) override { return true; }
  bool SetLineSettings(const LineSettings&) override { return true; }
  std::optional<bool> ClearToSend() override { return true; }
  // The bytes are not read. Marking the pointer and count as used keeps the compiler from dropping
  // the work that produced them.
  bool Write(const std::uint8_t* data, std::size_t count) override {
    benchmark::DoNotOptimize(data);
    benchmark::DoNotOptimize(count);
    return true;
  }
  std::size_t LastWriteAccepted() const override { return 0; }
  void SetStopRequest(std::function<bool()>) override {}
  std::string FindUsbPrinterPath() override { return "\\\\?\\USB#null"; }
  std::string LastErrorText() const override { return {}; }

 private:
  bool open_ = false;
};

// Answering No means a failure cannot turn into a retry loop with nobody there to end it.
class NullPrompts final : public PortPrompts {
 public:
  void ShowMessage(const std::string&) override {}
  RetryAnswer AskRetry() override { return RetryAnswer::No; }
};

// A host whose gauge keeps the real range rules and whose pump does nothing.
class NullHost final : public TransferHost {
 public:
  // Only a reference is kept, so the link must outlive the host.
  explicit NullHost(const LinkContext& link) : link_(link) {}
  PortCode SelectedPortCode() override { return kPortUsb; }
  const LinkContext& Link() override { return link_; }
  void ShowMessage(const std::string&) override {}
  void ReportFailure(const std::string&, const std::string&) override {}
  // Returns without sleeping, so a wait the loop asks for does not enter the figures.
  void Pause(std::chrono::milliseconds) override {}
  void ProcessMessages() override {}
  std::optional<std::string> ChooseFile(const std::string&) override { return std::nullopt; }
  void ShowProgress() override {}
  void HideProgress() override {}
  void SetProgressColor(GaugeColor) override {}
  void SetProgressMax(std::int64_t value) override { gauge_.SetMaxValue(value); }
  void SetProgress(std::int64_t value) override { gauge_.SetProgress(value); }
  std::int64_t Progress() override { return gauge_.Progress(); }
  // Counts the text as used, so the cost of building it stays in the measurement.
  void SetStatusLine(const std::string& text) override { benchmark::DoNotOptimize(text.data()); }
  void StartCountdown() override {}

 private:
  const LinkContext& link_;
  GaugeRange gauge_;
};

// The 1,048,576-byte body is built before the timed loop, and each pass starts again from
// kCrc16Start, so all passes do equal work.
void BM_Crc16Update(benchmark::State& state) {
  const auto body = Body(1 << 20);
  for (auto _ : state) {
    benchmark::DoNotOptimize(Crc16Update(kCrc16Start, body));
  }
  // The library divides this total by the time taken: 100 passes count as 104,857,600 bytes.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(body.size()));
}
BENCHMARK(BM_Crc16Update);

// The reference in the same run: the register updated one byte a step.
void BM_Crc16UpdateByteWise(benchmark::State& state) {
  const auto body = Body(1 << 20);
  for (auto _ : state) {
    std::uint16_t crc = kCrc16Start;
    // Each step needs the register left by the one before, so the bytes form one dependent chain.
    for (const std::uint8_t byte : body) crc = Crc16Update(crc, byte);
    // Without a use of the final register the compiler could remove the whole inner loop.
    benchmark::DoNotOptimize(crc);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(body.size()));
}
BENCHMARK(BM_Crc16UpdateByteWise);

// A bool goes through std::to_string as 0 or 1, so a label may begin "chunk:1024 crc:1".
std::string SettingsLabel(const SendFileBodySettings& settings) {
  return "chunk:" + std::to_string(settings.ChunkSize) + " crc:" + std::to_string(settings.WithCrc) +
         " first_bytewise:" + std::to_string(settings.FirstChunkBytewise) +
         " pump_chunk:" + std::to_string(settings.PumpAfterChunk) +
         " pump_tail:" + std::to_string(settings.PumpAfterTailByte);
}

// The transfer loop with one job's settings; the label names them.
void BM_SendFileBody(benchmark::State& state, const SendFileBodySettings& settings) {
  const auto body = Body(1 << 20);
  SystemClock clock;
  NullPrompts prompts;
  // The link holds the addresses of the prompts and the clock, so both are declared before it and
  // destroyed after it.
  LinkContext link{[] { return std::make_unique<NullOsPort>(); }, &prompts, &clock, {}};
  NullHost host(link);
  TCom com(link);
  // Opened once, ahead of the loop, so opening is not timed.
  com.Open(kPortUsb, kOpenHintShort);
  for (auto _ : state) {
    // The gauge is set back before each pass, or a pass would begin where the last one left it.
    host.SetProgressMax(static_cast<std::int64_t>(body.size()));
    host.SetProgress(0);
    benchmark::DoNotOptimize(SendFileBody(com, host, body, settings, kCrc16Start));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(body.size()));
  state.SetLabel(SettingsLabel(settings));
}

}  // namespace

// One benchmark per file job, named after the job, from the jobs' own table.
void RegisterSendFileBodyBenchmarks() {
  for (const JobBodySettings& job : kJobBodySettings) {
    // The library copies the name, so the temporary string need only last for this call.
    benchmark::RegisterBenchmark(("BM_SendFileBody/" + std::string(job.job)).c_str(), BM_SendFileBody,
                                 job.settings);
  }
}

}  // namespace zelt

int main(int argc, char** argv) {
  // Registration has to come before the run, which sees only what is registered by then.
  zelt::RegisterSendFileBodyBenchmarks();
  benchmark::Initialize(&argc, argv);
  // Initialize has already taken the flags it knows out of argv; whatever is left is a mistake and
  // ends the program with status 1.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
