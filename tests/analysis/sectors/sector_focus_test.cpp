#include "analysis/sectors/sector_focus.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <cstdint>
#include <iomanip>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace revaz::analysis {
namespace {

// Target of std::nextafter in above(), so the step always goes upward.
const double kInf = std::numeric_limits<double>::infinity();
// The rows vector grows to kCar + 1 entries, so index 4 is this car's row and the rows below it
// stay empty.
constexpr uint64_t kCar = 4;
constexpr uint64_t kSectors = 3;

// The smallest double greater than x; e.g. above(40.0 + 0.001) lies one bit past the tolerance
// boundary of a 40 s best.
double above(double x) { return std::nextafter(x, kInf); }

// An absent value prints as '-', which is how the expected strings spell an empty mark, delta or
// best.
void print(std::ostringstream& out, const std::optional<double>& v) {
  if (v) {
    out << *v;
  } else {
    out << '-';
  }
}

// A mark prints as {time d=delta s=status}; the status goes through int so it shows as a number.
void print(std::ostringstream& out, const std::optional<SectorMark>& m) {
  if (!m) {
    out << '-';
    return;
  }
  out << '{' << m->time << " d=";
  print(out, m->delta);
  out << " s=" << int{m->status} << '}';
}

// "N cur prev | ... ; bests a b -" with round-trip precision, so equal text means equal doubles.
std::string describe(const SectorFocusRow& row) {
  std::ostringstream out;
  out << std::setprecision(17);
  // Each cell ends with " | ", the last one included, which is why the expected strings read "| ;
  // bests".
  for (const SectorCell& c : row.cells) {
    out << int{c.number} << ' ';
    print(out, c.current);
    out << ' ';
    print(out, c.previous);
    out << " | ";
  }
  out << "; bests";
  for (const std::optional<double>& b : row.bests) {
    out << ' ';
    print(out, b);
  }
  return out.str();
}

// Lets one EXPECT_EQ compare a whole mark, delta and status included, with a constructed
// SectorMark.
std::string describe(const std::optional<SectorMark>& m) {
  std::ostringstream out;
  out << std::setprecision(17);
  print(out, m);
  return out.str();
}

// The car's own earlier best, the new time and the session best (this time merged in by the
// caller); the grading of the mark and the car's best afterwards.
// Table rows show as their names in test listings (their bytes would hold addresses).
template <class Case>
  requires requires(const Case& c) { c.name; }
// The requires clause limits this overload to types with a name member, such as GradeCase and
// StatusCase.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

struct GradeCase {
  const char* name;
  std::optional<double> own;
  double time;
  std::optional<double> session;
  uint8_t status;
  double best;
};

class SectorFocusGrade : public ::testing::TestWithParam<GradeCase> {};

// When the case has an own best, the first call seeds it by passing the same value as both the new
// time and the session best. The second call is the crossing under test.
TEST_P(SectorFocusGrade, MarksTheEndedSector) {
  const GradeCase& c = GetParam();
  std::vector<SectorFocusRow> rows;
  // Line 2 ends sector 1 (the second cell) without moving marks to the previous lap.
  if (c.own) update_sector_focus(rows, kCar, kSectors, 2, *c.own, *c.own);
  update_sector_focus(rows, kCar, kSectors, 2, c.time, c.session);

  ASSERT_EQ(rows.size(), kCar + 1);
  const SectorFocusRow& row = rows[kCar];
  // The delta is the new time minus the earlier own best, e.g. 29.5 - 30.0 = -0.5, and it is
  // absent when the car had no time before.
  const std::optional<double> delta = c.own ? std::optional<double>(c.time - *c.own) : std::nullopt;
  EXPECT_EQ(describe(row.cells[1].current), describe(SectorMark{delta, c.time, c.status}));
  // Without a start/finish crossing, the previous lap stays empty.
  EXPECT_EQ(describe(row.cells[1].previous), "-");
  ASSERT_TRUE(row.bests[1].has_value());
  // The car's best is the lower of its earlier best and the new time: 29.5 replaces 30.0, while
  // 30.002 leaves 30.0.
  EXPECT_EQ(*row.bests[1], c.best);
  EXPECT_FALSE(row.bests[0].has_value());
  EXPECT_FALSE(row.bests[2].has_value());
}

// Status 0 means within the session best plus 0.001 s, 2 means more than 0.001 s slower than the
// car's own best, and 1 is anything else. E.g. 29.9995 against a session best of 29.999 is at most
// 30.0 and gives 0. 30.002 against an own best of 30.0 gives 2 even without a session best.
INSTANTIATE_TEST_SUITE_P(
    SectorFocus, SectorFocusGrade,
    ::testing::Values(
        GradeCase{"first_car_sets_the_session_best", std::nullopt, 31.25, 31.25, 0, 31.25},
        GradeCase{"first_time_of_the_car_behind_the_session_best", std::nullopt, 31.25, 30.0, 1, 31.25},
        GradeCase{"just_slower_than_own_best", 30.0, 30.0005, 29.9985, 1, 30.0},
        GradeCase{"slower_than_own_best", 30.0, 30.002, 29.9985, 2, 30.0},
        GradeCase{"much_faster_than_own_best", 30.0, 29.5, 29.0, 1, 29.5},
        GradeCase{"equal_to_own_best", 30.0, 30.0, 29.0, 1, 30.0},
        GradeCase{"own_best_and_within_the_session_best", 30.0, 29.9995, 29.999, 0, 29.9995},
        GradeCase{"without_a_session_best", 30.0, 30.002, std::nullopt, 2, 30.0}),
    [](const auto& info) { return std::string(info.param.name); });

// Each time is graded against the best before it: 30.0 sets the best, 30.0005 gives +0.0005 and
// leaves the best alone, then 29.5 gives -0.5. EXPECT_NEAR absorbs the rounding of the
// subtraction.
TEST(SectorFocusDelta, IsTheTimeMinusTheEarlierBest) {
  std::vector<SectorFocusRow> rows;
  update_sector_focus(rows, kCar, kSectors, 1, 30.0, 30.0);
  update_sector_focus(rows, kCar, kSectors, 1, 30.0005, 29.9985);
  ASSERT_TRUE(rows[kCar].cells[0].current.has_value());
  ASSERT_TRUE(rows[kCar].cells[0].current->delta.has_value());
  EXPECT_NEAR(*rows[kCar].cells[0].current->delta, 0.0005, 1e-12);
  update_sector_focus(rows, kCar, kSectors, 1, 29.5, 29.0);
  ASSERT_TRUE(rows[kCar].cells[0].current->delta.has_value());
  EXPECT_NEAR(*rows[kCar].cells[0].current->delta, -0.5, 1e-12);
}

struct StatusCase {
  const char* name;
  double time;
  std::optional<double> session;
  std::optional<double> own;
  uint8_t status;
};

class SectorFocusStatus : public ::testing::TestWithParam<StatusCase> {};

TEST_P(SectorFocusStatus, GradesWithinTheTolerance) {
  const StatusCase& c = GetParam();
  EXPECT_EQ(int{sector_status(c.time, c.session, c.own)}, int{c.status});
}

// The boundaries are the sums themselves, so "within 0.001 s" is inclusive to the last bit.
INSTANTIATE_TEST_SUITE_P(
    SectorFocus, SectorFocusStatus,
    ::testing::Values(StatusCase{"no_bests_at_all", 40.0, std::nullopt, std::nullopt, 1},
                      StatusCase{"better_than_session_best", 39.0, 40.0, 39.5, 0},
                      StatusCase{"at_session_best_plus_tolerance", 40.0 + 0.001, 40.0, 39.0, 0},
                      StatusCase{"just_above_session_best_plus_tolerance", above(40.0 + 0.001), 40.0, std::nullopt, 1},
                      StatusCase{"at_own_best_plus_tolerance", 41.0 + 0.001, 40.0, 41.0, 1},
                      StatusCase{"just_above_own_best_plus_tolerance", above(41.0 + 0.001), 40.0, 41.0, 2},
                      StatusCase{"just_above_own_best_without_session_best", above(41.0 + 0.001), std::nullopt,
                                 41.0, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SectorFocusMarks, AnInvalidCrossingRemovesTheMarkAndKeepsTheBest) {
  std::vector<SectorFocusRow> rows;
  update_sector_focus(rows, kCar, kSectors, 1, 20.0, 20.0);
  update_sector_focus(rows, kCar, kSectors, 2, 30.0, 30.0);
  update_sector_focus(rows, kCar, kSectors, 2, std::nullopt, 30.0);
  EXPECT_EQ(describe(rows[kCar]), "1 {20 d=- s=0} - | 2 - - | 3 - - | ; bests 20 30 -");
}

TEST(SectorFocusMarks, TheStartFinishLineMovesTheLapToPrevious) {
  std::vector<SectorFocusRow> rows;
  update_sector_focus(rows, kCar, kSectors, 1, 20.0, 20.0);
  update_sector_focus(rows, kCar, kSectors, 2, 30.0, 30.0);
  update_sector_focus(rows, kCar, kSectors, 0, 40.0, 40.0);
  // The last sector's mark is written before the whole lap moves over.
  EXPECT_EQ(describe(rows[kCar]),
            "1 - {20 d=- s=0} | 2 - {30 d=- s=0} | 3 - {40 d=- s=0} | ; bests 20 30 40");

  // Next lap: sector 1 slower, sector 2 invalid; its start/finish crossing has no time either.
  update_sector_focus(rows, kCar, kSectors, 1, 20.5, 19.0);
  EXPECT_EQ(describe(rows[kCar]),
            "1 {20.5 d=0.5 s=2} {20 d=- s=0} | 2 - {30 d=- s=0} | 3 - {40 d=- s=0} | ; bests 20 30 40");
  update_sector_focus(rows, kCar, kSectors, 2, std::nullopt, 30.0);
  update_sector_focus(rows, kCar, kSectors, 0, std::nullopt, 40.0);
  EXPECT_EQ(describe(rows[kCar]), "1 - {20.5 d=0.5 s=2} | 2 - - | 3 - - | ; bests 20 30 40");
}

TEST(SectorFocusRows, ASectorCountChangeRebuildsTheRow) {
  std::vector<SectorFocusRow> rows;
  update_sector_focus(rows, kCar, 3, 1, 20.0, 20.0);
  update_sector_focus(rows, kCar, 3, 2, 30.0, 30.0);
  update_sector_focus(rows, kCar, 3, 0, 40.0, 40.0);

  // Four sectors instead of three rebuild the row: four empty cells and no bests, whatever the
  // three-sector row held.
  update_sector_focus(rows, kCar, 4, 3, std::nullopt, std::nullopt);
  EXPECT_EQ(describe(rows[kCar]), "1 - - | 2 - - | 3 - - | 4 - - | ; bests - - - -");

  // The old best of the first sector is gone: the next time there has no delta.
  update_sector_focus(rows, kCar, 4, 1, 25.0, 20.0);
  // With no own best the time has no delta, and 25 is slower than the session best of 20 plus
  // 0.001 s, so s=1.
  EXPECT_EQ(describe(rows[kCar]), "1 {25 d=- s=1} - | 2 - - | 3 - - | 4 - - | ; bests 25 - - -");
}

TEST(SectorFocusRows, TheFirstCrossingOfACarGrowsTheRowsUpToIt) {
  std::vector<SectorFocusRow> rows;
  update_sector_focus(rows, 200, kSectors, 1, 20.0, 20.0);
  // A first crossing of car 200 makes 201 rows; every lower row has empty cell and best vectors,
  // not three empty cells.
  ASSERT_EQ(rows.size(), 201u);
  for (uint64_t i = 0; i < 200; ++i) {
    EXPECT_TRUE(rows[i].cells.empty()) << i;
    EXPECT_TRUE(rows[i].bests.empty()) << i;
  }
  EXPECT_EQ(describe(rows[200]), "1 {20 d=- s=0} - | 2 - - | 3 - - | ; bests 20 - -");

  // A lower car fills in its own row only.
  update_sector_focus(rows, 7, kSectors, 2, std::nullopt, std::nullopt);
  // A crossing of car 7 gives its row three cells but leaves the row count and the neighbouring
  // rows as they were.
  ASSERT_EQ(rows.size(), 201u);
  EXPECT_EQ(describe(rows[7]), "1 - - | 2 - - | 3 - - | ; bests - - -");
  EXPECT_TRUE(rows[6].cells.empty());
  EXPECT_TRUE(rows[8].cells.empty());
  EXPECT_EQ(describe(rows[200]), "1 {20 d=- s=0} - | 2 - - | 3 - - | ; bests 20 - -");
}

TEST(SectorFocusMarks, ClearingKeepsTheBests) {
  std::vector<SectorFocusRow> rows;
  update_sector_focus(rows, kCar, kSectors, 1, 20.0, 20.0);
  update_sector_focus(rows, kCar, kSectors, 2, 30.0, 30.0);
  update_sector_focus(rows, kCar, kSectors, 0, 40.0, 40.0);
  update_sector_focus(rows, kCar, kSectors, 1, 21.0, 20.0);
  // clear_sector_marks empties both the current and the previous mark of every cell but leaves the
  // bests.
  clear_sector_marks(rows[kCar]);
  EXPECT_EQ(describe(rows[kCar]), "1 - - | 2 - - | 3 - - | ; bests 20 30 40");

  // The kept best still grades the next time.
  update_sector_focus(rows, kCar, kSectors, 2, 30.5, 29.0);
  // 30.5 against the kept best of 30 gives d=0.5 and s=2.
  EXPECT_EQ(describe(rows[kCar]), "1 - - | 2 {30.5 d=0.5 s=2} - | 3 - - | ; bests 20 30 40");
}

}  // namespace
}  // namespace revaz::analysis
