// Where a car crossed a line of the lap between two samples of its lap fraction. Sector timing
// and lap timing interpolate the moment the same way, so that a lap's time and the sum of its
// sector times agree.
#pragma once

#include <optional>

namespace revaz::analysis {

// One step of a car along the lap, in fractions of a lap. A step from the last quarter of the lap
// into the first is taken to cross the start/finish line: the fraction reached is counted past 1.
struct LapStep {
  bool wrap = false;
  double reached = 0.0;  // the second fraction, plus 1 on a wrap
  double covered = 0.0;  // reached minus the first fraction
};
LapStep lap_step(double from, double to);

// The moment a car at `from` at `time` that covers `covered` of the lap in `seconds`, at a steady
// pace, is at `line` (a fraction counted as the step's `reached` is).
inline double moment_at(double time, double from, double seconds, double covered, double line) {
  return time + (line - from) * seconds / covered;
}

// One place of the player on the lap.
struct LapPoint {
  double session_time = 0.0;  // s
  double fraction = 0.0;      // of the lap from the start/finish line
};

// When the car passed the start/finish line between two samples a lap-number change lies between.
struct LinePassage {
  double moment = 0.0;  // s
  // The line lay between the samples. Otherwise the second sample is still up to `slack` metres
  // short of it, and the moment is where the step's pace would have taken the car.
  bool between = false;
};

// None when the samples are more than `max_seconds` apart or not in order, a step is not a car
// driving forward by at most a quarter of the lap, the line lies behind the first sample, or the
// second sample is more than `slack` metres short of it on a lap of `length` metres.
std::optional<LinePassage> start_line_passage(const LapPoint& before, const LapPoint& after, double max_seconds,
                                              float length, float slack);

}  // namespace revaz::analysis
