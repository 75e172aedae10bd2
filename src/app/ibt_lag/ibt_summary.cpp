/*
 * Turns a recorded .ibt telemetry file into the text the ibt-lag command shows: one line per wheel
 * for a single sample, or a short summary of a whole file. `read_records` opens the file with the
 * given opener and feeds the layout, then each frame's sample bytes, to two callbacks.
 * `wheel_channels` resolves each wheel's four channels from that layout, and
 * `format_wheel_statuses` reads them from one sample. `summarize_released_ibt` makes two passes
 * with `read_records`: the first picks a lap, the second sums that lap's tyre readings.
 */
#include "app/ibt_lag/ibt_summary.h"

#include <map>

#include <fmt/format.h>

#include "app/console_text.h"
#include "recording/ibt/ibt_reader.h"

namespace revaz::app {

namespace {

using Failure = std::vector<ErrorLink>;

// Every frame's sample of the file, in order, to `on_sample`; the layout first to `on_layout`.
template <class OnLayout, class OnSample>
platform::Expected<void, Failure> read_records(const std::string& path, const FileOpener& open, OnLayout on_layout,
                                               OnSample on_sample) {
  // The opener is injected so tests can script it; each failure comes back as a chain holding just
  // one link.
  auto file = open(path);
  if (!file) return platform::unexpected(Failure{file.error()});
  auto reader = recording::IbtReader::open(std::move(*file));
  if (!reader) return platform::unexpected(Failure{reader.error()});
  // The layout is handed over before any sample, so callers can resolve their channel refs before
  // reading sample bytes.
  on_layout(*reader->layout());
  for (;;) {
    auto event = reader->next_event();
    if (!event) return platform::unexpected(Failure{event.error()});
    // An empty event marks the end of the stream, which counts as success.
    if (!*event) return {};
    // Only frame events reach `on_sample`; events of any other kind are skipped.
    if (const auto* frame = (*event)->get_if<recording::StreamEvent::Frame>()) on_sample(frame->sample.bytes());
  }
}

// Sums and counts are kept per side (L, M, R), so each side's average divides only by the readings
// that side actually had.
struct WheelSums {
  std::array<float, 3> sums{};
  std::array<uint64_t, 3> counts{};
  std::optional<float> pressure;  // of the last record on track
};

}  // namespace

// Returns one row per prefix, in prefix order: prefix P gives PtempL, PtempM, PtempR and
// Ppressure. A channel the layout lacks gives a ref that reads none.
std::vector<WheelChannels> wheel_channels(std::span<const std::string_view> prefixes, const sdk::Layout& layout) {
  std::vector<WheelChannels> rows;
  for (std::string_view w : prefixes) {
    const std::string prefix(w);
    rows.push_back({{layout.var_ref(prefix + "tempL"), layout.var_ref(prefix + "tempM"), layout.var_ref(prefix + "tempR"),
                     layout.var_ref(prefix + "pressure")}});
  }
  return rows;
}

std::vector<std::string> format_wheel_statuses(std::span<const std::string_view> prefixes,
                                               std::span<const WheelChannels> rows, std::span<const uint8_t> sample) {
  std::vector<std::string> texts;
  // Bounded by both sizes, so if `rows` is shorter than `prefixes`, the trailing prefixes get no
  // text.
  for (size_t i = 0; i < prefixes.size() && i < rows.size(); ++i) {
    const auto& r = rows[i].refs;
    const auto l = r[0].read_f32(sample), m = r[1].read_f32(sample), rr = r[2].read_f32(sample),
               p = r[3].read_f32(sample);
    // All four values must read; if any one is missing, the whole wheel shows as "-".
    if (l && m && rr && p) {
      texts.push_back(fmt::format("{} {}/{}/{}\u00b0C {}kPa", prefixes[i], fixed(*l, 0), fixed(*m, 0), fixed(*rr, 0),
                                  fixed(*p, 0)));
    } else {
      texts.push_back(std::string(prefixes[i]) + " -");
    }
  }
  return texts;
}

platform::Expected<std::vector<std::string>, std::vector<ErrorLink>> summarize_released_ibt(const std::string& path,
                                                                                            const FileOpener& open) {
  // First pass: records per lap.
  uint64_t records = 0;
  std::map<int32_t, uint64_t> per_lap;
  sdk::VarRef lap_ref = sdk::VarRef::absent();
  auto counted = read_records(
      path, open, [&](const sdk::Layout& layout) { lap_ref = layout.var_ref("Lap"); },
      [&](std::span<const uint8_t> sample) {
        ++records;
        // `records` counts every frame, but a frame whose Lap does not read adds to no lap.
        if (const auto lap = lap_ref.read_i32(sample)) ++per_lap[*lap];
      });
  if (!counted) return platform::unexpected(counted.error());
  std::optional<int32_t> chosen;
  uint64_t most = 0;
  // Example: counts {3:100, 4:100, 5:40} pick lap 3, then lap 4 (100 >= 100), and keep lap 4
  // because 40 < 100. An empty map leaves `chosen` as none.
  for (const auto& [lap, count] : per_lap) {  // ascending laps: a later equal count is a higher lap
    if (!chosen || count >= most) {
      chosen = lap;
      most = count;
    }
  }

  // Second pass: the chosen lap's records on track, summed per wheel in record order.
  uint64_t on_track = 0;
  std::array<WheelSums, kWheelCodes.size()> wheels{};
  std::vector<WheelChannels> rows;
  sdk::VarRef on_track_ref = sdk::VarRef::absent();
  auto summed = read_records(
      path, open,
      [&](const sdk::Layout& layout) {
        // The second reader gives its own layout, so every ref is resolved again from it.
        lap_ref = layout.var_ref("Lap");
        on_track_ref = layout.var_ref("IsOnTrack");
        rows = wheel_channels(kWheelCodes, layout);
      },
      [&](std::span<const uint8_t> sample) {
        // If no Lap read in the first pass, `chosen` is none, and a Lap that reads none compares
        // equal to it, so such records are kept.
        if (lap_ref.read_i32(sample) != chosen) return;
        // Only an explicit false drops a record; if IsOnTrack is missing or unreadable, the record
        // is kept.
        if (on_track_ref.read_bool(sample) == std::optional<bool>(false)) return;
        ++on_track;
        for (size_t w = 0; w < wheels.size(); ++w) {
          for (size_t side = 0; side < 3; ++side) {
            if (const auto t = rows[w].refs[side].read_f32(sample)) {
              wheels[w].sums[side] += *t;
              ++wheels[w].counts[side];
            }
          }
          // The pressure of the last record on track, read or not (an absent channel reads none).
          wheels[w].pressure = rows[w].refs[3].read_f32(sample);
        }
      });
  if (!summed) return platform::unexpected(summed.error());

  std::vector<std::string> lines;
  lines.push_back(fmt::format("{} registros; vuelta {} ({} registros en pista)", records,
                              chosen ? std::to_string(*chosen) : std::string("?"), on_track));
  for (size_t w = 0; w < wheels.size(); ++w) {
    const WheelSums& s = wheels[w];
    // A wheel is averaged only when each of its three sides read at least once; otherwise it gets
    // a no-surface-data line.
    if (s.counts[0] == 0 || s.counts[1] == 0 || s.counts[2] == 0) {
      lines.push_back(std::string(kWheelCodes[w]) + ": sin datos de superficie");
      continue;
    }
    std::array<float, 3> average{};
    // Example: a side that summed 240 over 3 readings averages 80.
    for (size_t side = 0; side < 3; ++side) average[side] = s.sums[side] / static_cast<float>(s.counts[side]);
    lines.push_back(fmt::format("{}: {}/{}/{} \u00b0C promedio \u00b7 {} kPa al cerrar", kWheelCodes[w],
                                fixed(average[0], 0), fixed(average[1], 0), fixed(average[2], 0),
                                s.pressure ? fixed(*s.pressure, 0) : std::string("?")));
  }
  return lines;
}

}  // namespace revaz::app
