// SectorProcessor: the per-frame consumer of one session recording. It times the sectors of every
// car and grades their marks, follows the player's own laps and sector times from the player's
// telemetry, feeds the player's laps to a lap trace recorder, and after every clean, validated
// player lap merges it into the store of best laps and sectors. It notices on its own when the
// frames start to belong to another session, car, track or split layout, and then resets and
// reloads the stored bests for the new combination.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "analysis/bests/bests_tracker.h"
#include "analysis/track_layout.h"
#include "analysis/laps/lap_trace_recorder.h"
#include "analysis/sectors/live_delta.h"
#include "analysis/sectors/sector_crossings.h"
#include "analysis/sectors/sector_focus.h"
#include "analysis/sectors/sector_history.h"
#include "sim/sim_frame.h"

namespace revaz::analysis {

// The results with the mutex that guards them.
struct SharedSectorResults {
  std::mutex mutex;
  SectorResults results;
};

struct SectorBest {
  double time = 0.0;
  std::optional<sim::CarEntry> holder;  // none when the player's own sample set it without a car table
  bool is_player = false;
};

struct PersonalBest {
  double time = 0.0;
  int32_t lap = 0;  // the lap count the time was set in
};

// Which of the simulator's laps a set of marks was timed in, read as the car passed half distance:
// far from the line, where the simulator may count the next lap a moment early or late. A lap
// trace is paired only with the marks of its own lap number, so no stored record can mix two laps.
struct MarksLap {
  int32_t lap = 0;  // the simulator's lap number
  // The lap's length as its distances measure it (distance over lap fraction, on the latest frame
  // of its second half); the length a session announces can miss it by metres.
  double metres_per_lap = 0.0;
};

class SectorProcessor {
 public:
  // Car slots timed from the car table; cars of higher index are skipped.
  static constexpr size_t kCarSlots = 256;
  // A lap needing more frames than this gets no lap trace.
  static constexpr uint64_t kMaxTraceFrames = 120000;

  // Without a data folder nothing is loaded or saved; laps are still counted.
  explicit SectorProcessor(std::optional<std::string> data_folder, WarningSink warn = write_to_standard_error);

  void update(const sim::SimFrame& frame);

  // Laps validated and fed to the bests, and failures of the store.
  uint64_t validated_laps() const { return bests_.validated_laps; }
  uint64_t bests_failures() const { return bests_.bests_failures; }

  // For inspection.
  const std::vector<float>& sector_starts() const { return sector_starts_; }
  const std::vector<std::optional<SectorBest>>& sector_bests() const { return sector_bests_; }
  const BestsTracker& bests() const { return bests_; }
  const std::vector<std::optional<SectorMark>>& current_marks() const { return current_marks_; }
  const std::vector<std::optional<SectorMark>>& previous_marks() const { return previous_marks_; }
  const std::vector<std::optional<PersonalBest>>& personal_bests() const { return personal_bests_; }
  const std::vector<std::optional<SectorTrace>>& pb_traces() const { return pb_traces_; }
  std::optional<int32_t> current_lap() const { return current_lap_; }
  std::optional<int32_t> previous_lap() const { return previous_lap_; }
  std::optional<MarksLap> current_marks_lap() const { return current_marks_lap_; }
  std::optional<MarksLap> previous_marks_lap() const { return previous_marks_lap_; }
  const LiveDeltaTracker& live_delta() const { return live_delta_; }
  // A copy of the results, taken under their mutex.
  SectorResults results_snapshot() const;

 private:
  struct SessionInstance {
    std::optional<uint32_t> player_car_idx;
    int32_t session_num = 0;
    uint32_t tick = 0;
    bool is_replay = false;
    double session_time = 0.0;
  };
  struct TrackIdentity {
    std::string track_config_name;
    std::optional<float> track_length;
    int32_t track_id = 0;
    bool has_player_car = false;
    int32_t car_id = 0;
  };

  bool session_changed(const sim::SimFrame& frame, std::optional<float> length);
  void reset_session(const sim::SimFrame& frame);
  void reset_lap_state();
  void time_cars(const sim::SimFrame& frame, std::optional<float> length);
  void update_sector_best(size_t sector, double time, const sim::CarEntry* car, bool is_player);

  // The player's half.
  void update_lap_cleanliness(const sim::SimFrame& frame);
  void update_player_lap(const sim::SimFrame& frame, std::optional<float> length);
  void drop_player_lap();
  void record_player_crossing(const sim::SimFrame& frame, const SectorCrossing& crossing);
  void clear_current_marks();
  void stamp_current_marks(const sim::PlayerTelemetry& player, float length);
  // `frame_interval`: from the player's previous sample to this frame, s.
  void feed_lap_trace(const sim::SimFrame& frame, float length, double frame_interval);
  // A valid trace with the completed lap's marks, which are its own: to the bests hook when the
  // two agree, and the personal-best sectors that lap set cut from it.
  void offer_lap_trace(const LapTrace& trace, float length, double frame_interval);

  std::vector<float> sector_starts_;
  std::array<CrossingState, kCarSlots> crossing_states_{};
  std::array<bool, kCarSlots> slot_in_use_{};  // seen since its state was last reset
  std::vector<uint32_t> used_slots_;            // those slots, in the order they were first seen
  std::optional<SessionInstance> instance_;
  std::optional<TrackIdentity> track_identity_;
  std::vector<std::optional<SectorBest>> sector_bests_;
  std::shared_ptr<SharedSectorResults> results_;
  BestsTracker bests_;
  CrossingOutcome outcome_;  // reused from car to car

  CrossingState player_crossing_;
  std::vector<std::optional<SectorMark>> current_marks_;
  std::vector<std::optional<SectorMark>> previous_marks_;
  std::vector<std::optional<PersonalBest>> personal_bests_;
  std::vector<std::optional<SectorTrace>> pb_traces_;
  std::optional<int32_t> current_lap_;
  std::optional<int32_t> previous_lap_;
  std::optional<MarksLap> current_marks_lap_;
  std::optional<MarksLap> previous_marks_lap_;
  LapTraceRecorder recorder_;
  std::optional<sim::SimFrame> trace_frame_;
  std::optional<LapTrace> pending_trace_;  // a finished lap waiting for its marks to rotate
  std::optional<int32_t> trace_lap_;
  uint64_t trace_frames_ = 0;
  bool trace_overflow_ = false;
  LiveDeltaTracker live_delta_;
};


}  // namespace revaz::analysis
