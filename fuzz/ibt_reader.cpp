// Untrusted .ibt files: the finished-file reader (open and every event) and the follower of a
// growing file (open and every queued record) must refuse or read any input without crashing,
// hanging or allocating beyond what the file's size justifies. Every event of the finished-file
// reader also goes through the simulator adapter, which must turn any layout, session text and
// sample into frames (or nothing) without reading outside the sample. The input is written to a
// temporary file because both readers read real files.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/scratch_file.h"
#include "platform/file.h"
#include "recording/ibt/ibt_reader.h"
#include "recording/ibt/ibt_tail.h"
#include "sim/iracing/iracing_adapter.h"

namespace {

// Reads a few fields of every part of the frame, so that building none of them can be skipped.
double touch(const revaz::sim::SimFrame& frame) {
  double sum = frame.session_time + frame.session_num + frame.tick + static_cast<double>(frame.track_name.size());
  sum += frame.focus_car_idx.value_or(0) + frame.player_car_idx.value_or(0);
  for (const auto& result : frame.results) sum += result.position.value_or(0);
  for (const auto& car : frame.cars) {
    sum += car.lap_dist_pct + car.pit_entries + car.position.value_or(0) + car.last_pit_lap.value_or(0) +
           static_cast<double>(car.user_name.size());
  }
  if (frame.player) {
    sum += frame.player->speed + frame.player->throttle + frame.player->pit.fuel_to_add.value_or(0) +
           frame.player->tyres[0].pressure.value_or(0) + frame.player->lap_deltas[0].delta.value_or(0);
  }
  if (frame.player_car) sum += static_cast<double>(frame.player_car->car_path.size());
  return sum;
}

void read_all(revaz::recording::IbtReader& reader) {
  revaz::sim::IracingAdapter adapter;
  volatile double sink = 0;
  for (;;) {
    auto event = reader.next_event();
    if (!event || !*event) return;
    if (const revaz::sim::SimFrame* frame = adapter.on_event(**event)) sink = sink + touch(*frame);
  }
}

void follow(revaz::recording::IbtTail& tail) {
  // The file does not grow, so the queue runs dry after the newest record.
  for (int i = 0; i < 4; ++i) {
    auto event = tail.next_event();
    if (!event || !*event) return;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = revaz::fuzz::write_scratch("revaz-fuzz-ibt-", data, size);
  if (auto file = revaz::platform::File::open_read(path)) {
    if (auto reader = revaz::recording::IbtReader::open(std::move(*file))) read_all(*reader);
  }
  if (auto tail = revaz::recording::IbtTail::open(path)) follow(*tail);
  return 0;
}
