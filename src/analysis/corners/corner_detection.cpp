#include "analysis/corners/corner_detection.h"

#include <algorithm>
#include <cmath>

#include "analysis/float_order.h"

namespace revaz::analysis {

namespace {

constexpr float kBrakeOn = 0.1f;
constexpr float kBrakeOff = 0.05f;
constexpr float kThrottleOn = 0.5f;
constexpr int64_t kZoneMergeGap = 40;     // zones closer than this are one corner
constexpr size_t kApexSearch = 250;       // apex sought this far past a zone's end
constexpr float kLiftDip = 3.0f;          // m/s of fall and of recovery around a lift minimum
constexpr size_t kLiftRecovery = 299;     // points within which the speed must recover
constexpr int64_t kSameCorner = 150;      // a lift minimum this close to a known apex is that corner
constexpr size_t kEntryBeforeApex = 120;  // entry of a corner found from a speed minimum alone
constexpr size_t kWindowBefore = 60;
constexpr size_t kWindowAfter = 60;

bool braking(float brake) { return brake >= kBrakeOn; }          // NaN: not braking
bool released(float brake) { return brake < kBrakeOff; }         // NaN: not released
bool ends_zone(float brake) { return !(brake >= kBrakeOff); }    // below 0.05 or NaN
bool throttle_on(float throttle) { return throttle >= kThrottleOn; }

// The first point of [from, last] whose value passes `test`; none when no point does.
template <class Test>
std::optional<size_t> first_where(const std::vector<float>& values, size_t from, size_t last, Test test) {
  for (size_t i = from; i <= last; ++i) {
    if (test(values[i])) return i;
  }
  return std::nullopt;
}

struct CornerCandidate {
  std::optional<size_t> brake_start;  // absent for a corner found from a speed minimum alone
  size_t apex = 0;
};

struct Zone {
  size_t start = 0;
  size_t end = 0;  // first point after the zone; the trace's length when it runs to the end
};

std::vector<Zone> braking_zones(const std::vector<float>& brake) {
  std::vector<Zone> zones;
  const size_t n = brake.size();
  size_t i = 0;
  while (i < n) {
    if (!braking(brake[i])) {
      ++i;
      continue;
    }
    size_t e = i;
    while (e < n && !ends_zone(brake[e])) ++e;
    if (!zones.empty() && static_cast<int64_t>(i) - static_cast<int64_t>(zones.back().end) < kZoneMergeGap) {
      zones.back().end = e;
    } else {
      zones.push_back({i, e});
    }
    i = e + 1;
  }
  return zones;
}

std::vector<size_t> lift_minima(const std::vector<float>& speed) {
  std::vector<size_t> minima;
  const size_t n = speed.size();
  if (n < 3) return minima;
  float running_max = speed[0];
  for (size_t c = 1; c + 1 < n; ++c) {
    running_max = std::fmax(running_max, speed[c]);  // a NaN speed leaves the maximum as it is
    const float s = speed[c];
    if (!(s <= speed[c - 1] && s < speed[c + 1])) continue;
    if (!(running_max - s >= kLiftDip)) continue;
    bool recovers = false;
    for (size_t k = 1; k <= kLiftRecovery && c + k < n && !recovers; ++k) recovers = speed[c + k] - s >= kLiftDip;
    if (!recovers) continue;
    minima.push_back(c);
    running_max = s;
  }
  return minima;
}

int64_t distance(size_t a, size_t b) {
  const int64_t d = static_cast<int64_t>(a) - static_cast<int64_t>(b);
  return d < 0 ? -d : d;
}

std::vector<CornerWindow> build_corner_windows(const std::vector<CornerCandidate>& candidates, const LapTrace& trace) {
  std::vector<CornerWindow> windows;
  windows.reserve(candidates.size());
  const size_t n = trace.points();
  uint16_t number = 0;
  for (const CornerCandidate& c : candidates) {
    const size_t throttle = first_where(trace.throttle, c.apex, n - 1, throttle_on).value_or(c.apex);
    const size_t entry = c.brake_start ? *c.brake_start : (c.apex >= kEntryBeforeApex ? c.apex - kEntryBeforeApex : 0);
    CornerWindow w;
    w.number = ++number;
    w.start = entry >= kWindowBefore ? entry - kWindowBefore : 0;
    w.end = std::min(throttle + kWindowAfter, n - 1);
    w.analysis = analyze_corner(trace, w.start, w.end);
    windows.push_back(w);
  }
  return windows;
}

}  // namespace

size_t min_speed_index(const LapTrace& trace, size_t first, size_t last) {
  const size_t n = trace.points();
  if (n == 0) return first;
  last = std::min(last, n - 1);
  if (first >= last) return first;
  size_t best = first;
  int32_t best_key = total_order_key(trace.speed[first]);
  for (size_t i = first + 1; i <= last; ++i) {
    const int32_t key = total_order_key(trace.speed[i]);
    if (key < best_key) {
      best = i;
      best_key = key;
    }
  }
  return best;
}

CornerAnalysis analyze_corner(const LapTrace& trace, size_t first, size_t last) {
  CornerAnalysis a;
  const size_t n = trace.points();
  a.apex = first;
  if (n == 0 || first >= n) return a;  // nothing of the window lies on the trace
  last = std::min(last, n - 1);
  if (first > last) {
    a.min_speed = trace.speed[first];
    return a;
  }
  a.brake_start = first_where(trace.brake, first, last, braking);
  size_t peak = first;
  int32_t peak_key = total_order_key(trace.brake[first]);
  for (size_t i = first + 1; i <= last; ++i) {
    const int32_t key = total_order_key(trace.brake[i]);
    if (key >= peak_key) {  // the last point holding the peak
      peak = i;
      peak_key = key;
    }
  }
  a.peak_brake = trace.brake[peak];
  if (a.brake_start) {
    a.release = first_where(trace.brake, peak, last, released);
    a.apex = min_speed_index(trace, *a.brake_start, last);
  } else {
    a.apex = min_speed_index(trace, first, last);
  }
  a.throttle_on = first_where(trace.throttle, a.release.value_or(a.apex), last, throttle_on);
  a.min_speed = trace.speed[a.apex];
  const float span = trace.time[last] - trace.time[first];
  a.span = span >= 0.0f ? span : 0.0f;
  return a;
}

std::vector<CornerWindow> detect_corners(const LapTrace& trace) {
  const size_t n = trace.points();
  if (n < kMinCornerTracePoints) return {};
  std::vector<CornerCandidate> candidates;
  for (const Zone& z : braking_zones(trace.brake)) {
    candidates.push_back({z.start, min_speed_index(trace, z.start, z.end + kApexSearch)});
  }
  for (size_t g : lift_minima(trace.speed)) {
    const bool known = std::any_of(candidates.begin(), candidates.end(),
                                   [&](const CornerCandidate& c) { return distance(g, c.apex) < kSameCorner; });
    if (!known) candidates.push_back({std::nullopt, g});
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const CornerCandidate& a, const CornerCandidate& b) { return a.apex < b.apex; });
  return build_corner_windows(candidates, trace);
}

}  // namespace revaz::analysis
