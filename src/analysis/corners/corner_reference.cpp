/*
 * Builds a corner reference from a file's laps and compares one lap against it corner by corner.
 * The fastest valid lap supplies the windows; each window is then measured on every valid lap that
 * covers it. The target is either the reference lap's own measurement or the shortest span found,
 * and positive gains are summed into an optimal lap time. compare_corners measures a lap over the
 * same windows, subtracts the targets and passes the differences to corner_advice.
 */
#include "analysis/corners/corner_reference.h"

#include "analysis/float_order.h"

namespace revaz::analysis {

namespace {

constexpr float kMpsToKmh = 3.6f;

// Indices are metres, so the result is a distance. The subtraction is signed, so a point before
// the target is negative: a brake start at 120 against a target of 130 gives -10. The result is
// none when either side was not found.
std::optional<int32_t> difference(std::optional<size_t> selected, std::optional<size_t> target) {
  if (!selected || !target) return std::nullopt;
  return static_cast<int32_t>(static_cast<int64_t>(*selected) - static_cast<int64_t>(*target));
}

}  // namespace

const LapTrace* fastest_valid_lap(std::span<const LapTrace> laps) {
  const LapTrace* fastest = nullptr;
  for (const LapTrace& lap : laps) {
    // The comparison is strictly less, so the first of several equal times stays the choice.
    if (lap.valid && (fastest == nullptr || total_order_less(lap.lap_time, fastest->lap_time))) fastest = &lap;
  }
  return fastest;
}

std::optional<CornerReference> build_corner_reference(std::span<const LapTrace> laps, bool optimal) {
  const LapTrace* reference = fastest_valid_lap(laps);
  if (reference == nullptr) return std::nullopt;

  CornerReference out;
  out.corners = detect_corners(*reference);
  out.reference_lap_time = reference->lap_time;
  float gains = 0.0f;
  for (const CornerWindow& w : out.corners) {
    std::optional<CornerAnalysis> best;
    for (const LapTrace& lap : laps) {
      // A lap with points() <= end cannot hold the window's inclusive last point, so it is
      // skipped.
      if (!lap.valid || lap.points() <= w.end) continue;
      CornerAnalysis a = analyze_corner(lap, w.start, w.end);
      if (!best || total_order_less(a.span, best->span)) best = a;
    }
    // The reference lap always covers its own windows, so `best` is set.
    out.targets.push_back(optimal ? *best : w.analysis);
    // With a reference span of 5.2 s and a best pass of 4.9 s, the gain is 0.3 s. When the
    // reference lap is itself the best pass, the gain is 0.
    const float gain = w.analysis.span - best->span;
    if (gain >= 0.0f) gains += gain;  // a negative or NaN gain counts as none
  }
  out.optimal_lap_time = out.reference_lap_time - gains;
  return out;
}

CornerReference best_lap_reference(const CornerReference& reference) {
  CornerReference out = reference;
  out.targets.clear();
  for (const CornerWindow& w : out.corners) out.targets.push_back(w.analysis);
  return out;
}

CornerAdvice corner_advice(const CornerDelta& d) {
  // The order of checks sets priority: braking +6 m with apex -4 km/h gives BrakeLater with 6
  // metres. The braking thresholds differ: later braking counts from 5 m (> 4), earlier braking
  // from 5 m (<= -5).
  if (d.braking_m && *d.braking_m > 4) return {CornerAdviceKind::BrakeLater, *d.braking_m, 0.0f};
  if (d.braking_m && *d.braking_m <= -5) return {CornerAdviceKind::BrakeEarlier, -*d.braking_m, 0.0f};
  if (d.apex_kmh <= -3.0f) return {CornerAdviceKind::ApexSlower, 0, -d.apex_kmh};
  if (d.throttle_m && *d.throttle_m > 4) return {CornerAdviceKind::ThrottleLater, *d.throttle_m, 0.0f};
  if (d.time_s <= -0.05f) return {CornerAdviceKind::CornerFaster, 0, -d.time_s};
  return {};
}

std::vector<CornerDelta> compare_corners(const CornerReference& reference, const LapTrace& lap) {
  std::vector<CornerDelta> out;
  // The loop is bounded by both lists, so targets shorter than corners are never indexed past
  // their end.
  const size_t count = std::min(reference.corners.size(), reference.targets.size());
  for (size_t i = 0; i < count; ++i) {
    const CornerWindow& w = reference.corners[i];
    if (w.end >= lap.points()) continue;  // the lap is too short to cover this corner
    const CornerAnalysis a = analyze_corner(lap, w.start, w.end);
    const CornerAnalysis& t = reference.targets[i];
    CornerDelta d;
    d.number = w.number;
    d.braking_m = difference(a.brake_start, t.brake_start);
    d.release_m = difference(a.release, t.release);
    d.throttle_m = difference(a.throttle_on, t.throttle_on);
    d.time_s = a.span - t.span;
    // Pedals run 0..1, so 0.85 against 0.80 gives 5 percentage points.
    d.brake_peak_pp = (a.peak_brake - t.peak_brake) * 100.0f;
    // A speed difference of -1 m/s becomes -3.6 km/h, which is enough for ApexSlower.
    d.apex_kmh = (a.min_speed - t.min_speed) * kMpsToKmh;
    d.advice = corner_advice(d);
    out.push_back(d);
  }
  return out;
}

}  // namespace revaz::analysis
