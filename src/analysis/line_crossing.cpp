#include "analysis/line_crossing.h"

namespace revaz::analysis {

namespace {
constexpr double kMaxStepFraction = 0.25;
}  // namespace

LapStep lap_step(double from, double to) {
  LapStep step;
  step.wrap = from > 0.75 && to < 0.25;
  step.reached = step.wrap ? to + 1.0 : to;
  step.covered = step.reached - from;
  return step;
}

std::optional<LinePassage> start_line_passage(const LapPoint& before, const LapPoint& after, double max_seconds,
                                              float length, float slack) {
  const double seconds = after.session_time - before.session_time;
  // Written so that a NaN anywhere gives no passage.
  if (!(seconds > 0.0 && seconds <= max_seconds)) return std::nullopt;
  const LapStep step = lap_step(before.fraction, after.fraction);
  if (!(step.covered > 0.0 && step.covered <= kMaxStepFraction)) return std::nullopt;
  // The line ahead of the first sample: the end of the lap from its second half, its start (as
  // after a lap fraction just below 0) from its first.
  const double line = before.fraction > 0.5 ? 1.0 : 0.0;
  if (!(before.fraction < line)) return std::nullopt;
  const double moment = moment_at(before.session_time, before.fraction, seconds, step.covered, line);
  if (line <= step.reached) return LinePassage{moment, true};
  if (!((line - step.reached) * static_cast<double>(length) <= static_cast<double>(slack))) return std::nullopt;
  return LinePassage{moment, false};
}

}  // namespace revaz::analysis
