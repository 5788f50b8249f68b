/*
 * Shares one feed per bench among all viewers and hands each event on through deliver_. viewers_
 * decides when feeds run: the first Join starts them, the last Leave stops them, and in between a
 * Bench keeps what a later viewer must catch up on. Each feed's callbacks carry the generation
 * they were started with, and OnEvent and OnDown drop those that no longer match.
 */
#include "dashboard/station_fan_out.h"

#include <utility>

#include "dashboard/stations_api.h"

namespace zelt::dashboard {

StationFanOut::StationFanOut(const boost::asio::any_io_executor& executor, std::vector<StationUrl> stations,
                             std::function<void(const std::string& data)> deliver)
    : executor_(executor),
      stations_(std::move(stations)),
      deliver_(std::move(deliver)),
      benches_(stations_.size()) {}

StationFanOut::~StationFanOut() {
  // The listeners hold a bare this, so the feeds are stopped before the object goes.
  for (Bench& bench : benches_) {
    if (bench.feed) bench.feed->Stop();
  }
}

std::vector<std::string> StationFanOut::Join() {
  std::vector<std::string> first;
  if (viewers_++ == 0) {
    for (std::size_t i = 0; i < benches_.size(); ++i) Start(i);
    return first;
  }
  for (const Bench& bench : benches_) {
    first.insert(first.end(), bench.replay.begin(), bench.replay.end());
    if (!bench.heartbeat.empty()) first.push_back(bench.heartbeat);
    if (!bench.down.empty()) first.push_back(bench.down);
  }
  return first;
}

void StationFanOut::Leave() {
  if (viewers_ == 0 || --viewers_ > 0) return;
  // Nobody looks: no bench is kept busy for the screen.
  for (Bench& bench : benches_) {
    if (bench.feed) bench.feed->Stop();
    // generation is the one field carried over; starting again at 0 would let a late callback of
    // an old feed match a new one.
    bench = Bench{{}, bench.generation + 1, {}, 0, {}, {}};
  }
}

void StationFanOut::Start(std::size_t index) {
  Bench& bench = benches_[index];
  if (bench.feed) bench.feed->Stop();
  const int generation = ++bench.generation;
  bench.replay.clear();
  bench.bytes = 0;
  bench.heartbeat.clear();
  StationFeed::Listener listener{
      [this, index, generation](const SseEvent& event) { OnEvent(index, generation, event); },
      [this, index, generation](const std::string& why) { OnDown(index, generation, why); }};
  bench.feed = std::make_shared<StationFeed>(executor_, stations_[index], std::move(listener));
  bench.feed->Start();
}

void StationFanOut::OnEvent(std::size_t index, int generation, const SseEvent& event) {
  Bench& bench = benches_[index];
  // When a restart happens in the middle of a piece, StationFeed still delivers that piece's other
  // events; they carry the old number and stop here.
  if (generation != bench.generation) return;
  const std::string data = StationEventData(index, event);
  if (data.empty()) return;
  bench.down.clear();
  if (event.type == "bench") {
    bench.heartbeat = data;
  } else {
    if (event.type == "state") {
      bench.replay.clear();
      bench.bytes = 0;
      bench.heartbeat.clear();
    }
    bench.replay.push_back(data);
    bench.bytes += data.size();
  }
  deliver_(data);
  // A long run's events would pile up: the bench is read again, from a fresh state.
  if (bench.bytes > kMaxReplay) Start(index);
}

void StationFanOut::OnDown(std::size_t index, int generation, const std::string& why) {
  Bench& bench = benches_[index];
  if (generation != bench.generation) return;
  // The replay is kept, so a later viewer gets the last known state and then the reason.
  bench.down = StationDownData(index, why);
  deliver_(bench.down);
}

}  // namespace zelt::dashboard
