/*
 * Builds the whole HTML report as one string. render_report first computes the corner references,
 * the fastest valid lap and the lap to open. It then writes the header, summary cards, notes, one
 * collapsible block per lap and the tyre section. All writing goes through a Page, which appends
 * to the output and resolves ReportText keys in the page's language. Lap blocks and tyre rows pair
 * laps and tyre rows by index and stop at the shorter list. The header facts pass through
 * escape_html, and the page's content policy allows only inline styles.
 */
#include "app/report/render_report.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "analysis/corners/corner_reference.h"
#include "app/report/html_text.h"
#include "app/report/report_charts.h"
#include "app/report/report_text.h"
#include "app/wheel_codes.h"

namespace revaz::app {

namespace {

using analysis::CornerDelta;
using analysis::CornerReference;
using analysis::LapTrace;

constexpr std::string_view kMissing = "\u2014";
// Indexed by Lang's value, so the order must stay Es, En, PtBr.
constexpr std::string_view kLangCodes[] = {"es", "en", "pt-BR"};

// Embedded in the page's style element. The content policy written in the head allows only inline
// styles, so all styling has to live here.
constexpr std::string_view kStylesheet =
    "\n"
    ":root{color-scheme:dark;font-family:system-ui,sans-serif;background:#111615;color:#F4F5F2;font-size:16px}\n"
    "*{box-sizing:border-box}body{margin:0}main{max-width:1220px;margin:auto;padding:40px 24px 64px}\n"
    "a{color:#FF974D}h1{font-size:clamp(2rem,5vw,3.3rem);line-height:1.1;margin:12px 0 20px}h2{margin:32px 0 "
    "12px}h3{margin:24px 0 12px}\n"
    "p{line-height:1.6}.brand{color:#FF6500;font-weight:800;letter-spacing:.09em}.muted,footer{color:#B8C2BE}.meta{"
    "display:flex;flex-wrap:wrap;gap:10px 24px}.meta span{display:block}\n"
    ".cards{display:grid;grid-template-columns:repeat(auto-fit,minmax(200px,1fr));gap:12px;margin:24px 0}.card{"
    "padding:20px;border:1px solid #3D4944;border-radius:10px;background:#19211E}.card strong{display:block;font-"
    "size:2rem;margin-top:8px;font-variant-numeric:tabular-nums}.accent{color:#FF974D}\n"
    ".note{border-left:3px solid #FF6500;padding:10px 16px;background:#19211E}.table-wrap{overflow-x:auto}table{"
    "width:100%;border-collapse:collapse;font-variant-numeric:tabular-nums;font-size:.9rem}caption{text-align:left;"
    "margin:12px 0;color:#B8C2BE}th,td{text-align:right;padding:11px 12px;border-bottom:1px solid #36433C;white-"
    "space:nowrap}th{color:#B8C2BE;font-weight:600}th:first-child,td:first-child{text-align:left}thead{background:"
    "#19211E}\n"
    "details{border:1px solid #3D4944;border-radius:8px;margin:12px 0}summary{cursor:pointer;padding:18px;line-"
    "height:1.7}summary:hover{background:#19211E}summary:focus-visible{outline:2px solid #FF974D;outline-offset:"
    "3px}summary strong{margin-right:20px}summary span{margin-right:16px}details[open]>summary{border-bottom:1px "
    "solid #3D4944}.detail{padding:0 20px 24px}.badge{padding:3px 8px;border:1px solid #73867B;border-radius:4px;"
    "font-size:.8rem}.invalid{color:#FFD59A}.valid{color:#8DE2BE}\n"
    ".chart{margin:12px 0;overflow-x:auto}.chart svg{display:block;width:100%;min-width:540px;height:auto}svg "
    "text{fill:#B8C2BE;font-size:13px;font-family:system-ui,sans-serif}.grid{stroke:#36433C;stroke-width:1}."
    "series{fill:none;stroke-width:2;stroke-linejoin:round;stroke-linecap:round}.legend{display:flex;flex-wrap:"
    "wrap;gap:12px 24px;font-size:.9rem}.key:before{content:\"\";display:inline-block;width:24px;border-top:3px "
    "solid var(--color);margin-right:8px;vertical-align:middle}.key.dashed:before{border-top-style:dashed}footer{"
    "border-top:1px solid #3D4944;margin-top:36px;padding-top:16px;font-size:.85rem}\n"
    "@media(max-width:600px){main{padding:24px 12px}.detail{padding:0 10px 16px}summary span{display:inline-"
    "block}}\n"
    "@media print{main{max-width:none;padding:0}details{break-inside:avoid}.table-wrap,.chart{overflow:visible}."
    "chart svg{min-width:0}}\n";

// Holds a reference to the caller's string and must not outlive it. Text is appended exactly as
// given, with no escaping, so texts from the file must be escaped before they reach it.
class Page {
 public:
  Page(std::string& out, Lang lang) : out_(out), lang_(lang) {}

  Page& operator<<(std::string_view text) {
    out_ += text;
    return *this;
  }
  // The key is resolved in the page's language at the moment it is written.
  Page& operator<<(ReportText key) { return *this << text(key, lang_); }

  // <p class="{}">{}</p>
  void paragraph(std::string_view css_class, ReportText key) {
    *this << "<p class=\"" << css_class << "\">" << key << "</p>";
  }
  // A legend key: <span class="key{}" style="--color:{}">{}</span>
  void legend_key(std::string_view extra_class, std::string_view colour, std::string_view label) {
    *this << "<span class=\"key" << extra_class << "\" style=\"--color:" << colour << "\">" << label << "</span>";
  }
  // Both tables written here have eight columns. Each corner row and each tyre row also writes
  // eight cells.
  void table_head(const std::array<std::string_view, 8>& columns) {
    *this << "<thead><tr>";
    for (std::string_view c : columns) *this << "<th scope=\"col\">" << c << "</th>";
    *this << "</tr></thead>";
  }
  // Two overloads for unsigned and signed values. Callers cast explicitly to pick one, so lap and
  // session numbers keep their sign and counts do not.
  void number(uint64_t value) { out_ += std::to_string(value); }
  void number(int64_t value) { out_ += std::to_string(value); }

  std::string& out() { return out_; }
  Lang lang() const { return lang_; }

 private:
  std::string& out_;
  Lang lang_;
};

// A header fact: escaped, or "—" when empty or absent.
std::string fact_text(const std::optional<std::string>& value) {
  // An empty value shows "—". So does a value that escapes to nothing, such as one made only of
  // control characters.
  if (!value || value->empty()) return std::string(kMissing);
  const std::string escaped = escape_html(*value);
  return escaped.empty() ? std::string(kMissing) : escaped;
}

// Picks the lap to show open: the last valid lap, else the last lap. Example: validity [yes, no,
// yes, no] gives index 2, and three invalid laps give index 2. With no laps nothing is selected.
std::optional<size_t> selected_lap_index(const std::vector<LapTrace>& laps) {
  if (laps.empty()) return std::nullopt;
  for (size_t i = laps.size(); i-- > 0;) {
    if (laps[i].valid) return i;
  }
  return laps.size() - 1;
}

// An absent value shows "—". A present one always carries its sign, so 12 gives "+12" and 0 gives
// "+0".
void write_optional_delta(Page& page, std::optional<int32_t> value) {
  page << "<td>";
  if (value) {
    append_signed_int(page.out(), *value);
  } else {
    page << kMissing;
  }
  page << "</td>";
}

void write_corner_row(Page& page, const analysis::CornerWindow& corner, ReportText reference_word,
                      const CornerDelta& d) {
  // Example: corner 3 from 120 to 245 gives "T3 · 120–245 m".
  page << "<tr><th scope=\"row\">T";
  page.number(static_cast<uint64_t>(corner.number));
  page << " \u00b7 ";
  page.number(static_cast<uint64_t>(corner.start));
  page << "\u2013";
  page.number(static_cast<uint64_t>(corner.end));
  page << " m</th><td>" << reference_word << "</td><td>";
  // Three decimals with a sign, so -0.1234 prints as "-0.123".
  append_signed_fixed(page.out(), d.time_s, 3);
  page << "</td>";
  write_optional_delta(page, d.braking_m);
  page << "<td>";
  append_signed_fixed(page.out(), d.brake_peak_pp, 1);
  page << "</td>";
  write_optional_delta(page, d.release_m);
  page << "<td>";
  append_signed_fixed(page.out(), d.apex_kmh, 1);
  page << "</td>";
  write_optional_delta(page, d.throttle_m);
  page << "</tr>";
}

void write_corner_table(Page& page, const CornerReference& reference, const CornerReference& optimal,
                        const LapTrace& lap) {
  // The heading is always written. Without corners, a note takes the place of the table.
  page << "<h3>" << ReportText::CornerHeading << "</h3>";
  if (reference.corners.empty()) {
    page.paragraph("muted", ReportText::NoCorners);
    return;
  }
  page.paragraph("muted", ReportText::CornerLegend);
  page << "<div class=\"table-wrap\"><table><caption>" << ReportText::CornerHeading << "</caption>";
  const Lang lang = page.lang();
  page.table_head({text(ReportText::ColCorner, lang), text(ReportText::ColReference, lang), "\u0394 s",
                   text(ReportText::ColBraking, lang), text(ReportText::ColBrake, lang),
                   text(ReportText::ColRelease, lang), text(ReportText::ColApex, lang),
                   text(ReportText::ColThrottle, lang)});
  page << "<tbody>";
  // The same lap is measured against both references.
  const std::vector<CornerDelta> best = analysis::compare_corners(reference, lap);
  const std::vector<CornerDelta> opt = analysis::compare_corners(optimal, lap);
  // Window ends grow with the corner number (each ends 60 m after the first throttle at or after
  // its apex), so a lap too short for some windows loses only the last corners: rows and corners
  // pair up by position.
  const size_t rows = std::min({reference.corners.size(), best.size(), opt.size()});
  for (size_t k = 0; k < rows; ++k) {
    // Each corner gets two rows over the same window: one against the best lap and one against the
    // optimal lap.
    write_corner_row(page, reference.corners[k], ReportText::RefBest, best[k]);
    write_corner_row(page, reference.corners[k], ReportText::RefOptimal, opt[k]);
  }
  page << "</tbody></table></div>";
}

void write_lap(Page& page, size_t index, const LapTrace& lap, const LapTyreRow& row, bool open, const LapTrace* best,
               const std::optional<CornerReference>& reference, const std::optional<CornerReference>& optimal) {
  // Details elements sharing a name form a group in which browsers open one at a time. The id uses
  // the lap's position, so it stays unique even when lap numbers repeat across sessions.
  page << "<details name=\"lap\" id=\"lap-";
  page.number(static_cast<uint64_t>(index));
  page << "\"" << (open ? " open" : "") << "><summary><strong>" << ReportText::LapWord << " ";
  page.number(static_cast<int64_t>(lap.lap));
  page << "</strong><span>" << format_lap_time(lap.lap_time) << "</span><span class=\"badge "
       << (lap.valid ? "valid" : "invalid") << "\">" << (lap.valid ? ReportText::BadgeValid : ReportText::BadgeInvalid)
       << "</span><span class=\"muted\">" << ReportText::SessionWord << " ";
  page.number(static_cast<int64_t>(row.session_num));
  page << "</span>";
  // Compared by address, so only the exact lap that fastest_valid_lap returned gets the label, not
  // another lap with an equal time.
  if (&lap == best) page << "<span class=\"accent\">" << ReportText::BestLapLabel << "</span>";
  page << "</summary><div class=\"detail\">";

  page << "<h3>" << ReportText::SpeedTitle << "</h3><div class=\"legend\">";
  page.legend_key("", "#FF6500", text(ReportText::SelectedKey, page.lang()));
  // The dashed key appears only when there is a best lap to draw.
  if (best != nullptr) page.legend_key(" dashed", "#F4F5F2", text(ReportText::BestLapLabel, page.lang()));
  page << "</div>";
  write_speed_chart_block(page.out(), lap, best, text(ReportText::SpeedTitle, page.lang()),
                          text(ReportText::DistanceAxis, page.lang()), "km/h");
  // reference is built from optimal, so in practice both are present or both are absent.
  if (reference && optimal) write_corner_table(page, *reference, *optimal, lap);
  page << "</div></details>";
}

// {:.1} of a finite value, else "—".
void write_temperature_cell(Page& page, std::optional<float> value) {
  page << "<td>";
  // NaN and infinities show "—" rather than a number.
  if (value && std::isfinite(*value)) {
    append_fixed(page.out(), *value, 1);
  } else {
    page << kMissing;
  }
  page << "</td>";
}

// lap_rows comes from render_report, so this table covers the same laps as the lap blocks.
void write_tyre_section(Page& page, const Analysis& a, size_t lap_rows) {
  page << "<section><h2>" << ReportText::TyresHeading << "</h2>";
  page.paragraph("muted", ReportText::TyresHint);
  page.paragraph("muted", ReportText::WheelsHint);
  // The legend and chart need at least one wheel with temperatures in some row. The table below is
  // written either way.
  const bool any_temps = std::any_of(a.tyre_rows.begin(), a.tyre_rows.end(), [](const LapTyreRow& r) {
    return std::any_of(r.wheels.begin(), r.wheels.end(), [](const WheelTyreAverage& w) { return w.temps.has_value(); });
  });
  if (!any_temps) {
    page.paragraph("muted", ReportText::NoSurfaceTemps);
  } else {
    page << "<div class=\"legend\">";
    page.legend_key("", "#FF6500", kWheelCodes[0]);
    page.legend_key("", "#F4F5F2", kWheelCodes[1]);
    page.legend_key(" dashed", "#75D7B1", kWheelCodes[2]);
    page.legend_key(" dashed", "#A4B6FF", kWheelCodes[3]);
    page << "</div>";
    write_tyre_chart_block(page.out(), a.tyre_rows, a.laps.size(), text(ReportText::TyreChartTitle, page.lang()),
                           text(ReportText::TyreChartAxis, page.lang()), "\u00b0C");
  }
  page << "<div class=\"table-wrap\"><table><caption>" << ReportText::TyreCaption << "</caption>";
  const Lang lang = page.lang();
  page.table_head({text(ReportText::LapWord, lang), text(ReportText::SessionWord, lang),
                   text(ReportText::ColWheel, lang), "I \u00b0C", "M \u00b0C", "E \u00b0C", "Spread \u00b0C", "kPa"});
  page << "<tbody>";
  for (size_t i = 0; i < lap_rows; ++i) {
    const LapTyreRow& row = a.tyre_rows[i];
    for (size_t w = 0; w < kWheelCodes.size(); ++w) {
      const WheelTyreAverage& wheel = row.wheels[w];
      page << "<tr><th scope=\"row\">";
      // Valid index: lap_rows never exceeds a.laps.size().
      page.number(static_cast<int64_t>(a.laps[i].lap));
      page << "</th><td>";
      page.number(static_cast<int64_t>(row.session_num));
      page << "</td><td>" << kWheelCodes[w] << "</td>";
      std::optional<float> spread;
      for (size_t side = 0; side < 3; ++side) {
        write_temperature_cell(page, wheel.temps ? std::optional<float>((*wheel.temps)[side]) : std::nullopt);
      }
      // Example: temperatures {80.0, NaN, 86.5} give lo 80 and hi 86.5, so the spread is 6.5. If
      // all three are NaN, the spread is NaN and the cell shows "—". Without temperatures the
      // spread stays absent and also shows "—".
      if (wheel.temps) {
        // The largest minus the smallest, ignoring NaN values.
        float lo = NAN, hi = NAN;
        for (float t : *wheel.temps) {
          if (std::isnan(t)) continue;
          lo = std::isnan(lo) ? t : std::min(lo, t);
          hi = std::isnan(hi) ? t : std::max(hi, t);
        }
        spread = hi - lo;
      }
      write_temperature_cell(page, spread);
      write_temperature_cell(page, wheel.pressure);
      page << "</tr>";
    }
  }
  page << "</tbody></table></div></section>";
}

// What the page's text needs at most, so it is reserved once.
size_t page_capacity(const Analysis& a) {
  // An estimate only: going past it costs a reallocation, not correctness. Example: one lap of
  // 3000 points caps at 1201 plus 1 = 1202 chart points, giving 4096 + 57696. Corner rows add
  // 20480 and one tyre row adds 960, so the total is 99616 bytes.
  size_t bytes = 16384;
  for (const LapTrace& lap : a.laps) {
    const size_t chart_points = std::min<size_t>(lap.points(), 1201) + 1;
    bytes += 4096 + 2 * chart_points * 24;  // the lap's own series and the best lap's
  }
  bytes += 2 * a.laps.size() * 64 * 160;  // corner rows: a generous bound of corners per lap
  bytes += a.tyre_rows.size() * (4 * 160 + 4 * 80);
  return bytes;
}

}  // namespace

std::string render_report(const Analysis& a, Lang lang) {
  std::string out;
  out.reserve(page_capacity(a));
  Page page(out, lang);

  // The two modes share every corner and lap time, so the corners are found and measured once.
  const std::optional<CornerReference> optimal = analysis::build_corner_reference(a.laps, true);
  // Derived from optimal, so it exists exactly when optimal does.
  const std::optional<CornerReference> reference =
      optimal ? std::optional<CornerReference>(analysis::best_lap_reference(*optimal)) : std::nullopt;
  // Null when there is no valid lap. Lap blocks then draw no best-lap series and no best-lap
  // label.
  const LapTrace* best = analysis::fastest_valid_lap(a.laps);
  const std::optional<size_t> selected = selected_lap_index(a.laps);
  const size_t valid_count = static_cast<size_t>(std::count_if(a.laps.begin(), a.laps.end(), [](const LapTrace& l) { return l.valid; }));

  // The lang attribute comes from the same Lang value that selects the report's texts.
  page << "<!doctype html>\n<html lang=\"" << kLangCodes[static_cast<size_t>(lang)]
       << "\"><head><meta charset=\"utf-8\"><meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">\n"
       << "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'; "
          "base-uri 'none'; form-action 'none'\">\n"
       << "<title>Talvori \u00b7 " << ReportText::PageTitle << "</title><style>" << kStylesheet
       << "</style></head><body><main>\n<header><div class=\"brand\">TALVORI</div><h1>" << ReportText::PageTitle
       << "</h1><div class=\"meta\">";
  // The track label and car are plain strings wrapped as present values, so an empty one still
  // reaches fact_text and shows "—".
  const std::pair<ReportText, std::optional<std::string>> facts[] = {
      {ReportText::MetaTrack, a.track_label}, {ReportText::MetaCar, a.car}, {ReportText::MetaDate, a.recorded_at}};
  for (const auto& [label, value] : facts) {
    page << "<div><span class=\"muted\">" << label << "</span><strong>" << fact_text(value) << "</strong></div>";
  }
  page << "</div></header><div class=\"cards\">";

  // Shows total laps, then valid laps. For example, 12 laps with 9 valid gives "12 / 9".
  page << "<div class=\"card\">" << ReportText::CardLaps << "<strong class=\"accent\">";
  page.number(static_cast<uint64_t>(a.laps.size()));
  page << " / ";
  page.number(static_cast<uint64_t>(valid_count));
  page << "</strong></div>";
  // The best-lap card reads the time stored in the reference, and shows "—" when there is none.
  page << "<div class=\"card\">" << ReportText::BestLapLabel << "<strong class=\"accent\">"
       << (reference ? format_lap_time(reference->reference_lap_time) : std::string(kMissing)) << "</strong></div>";
  page << "<div class=\"card\">" << ReportText::OptimalLap << "<strong class=\"accent\">"
       << (optimal ? format_lap_time(optimal->optimal_lap_time) : std::string(kMissing)) << "</strong></div>";
  page << "</div>";

  page.paragraph("note", ReportText::NoteOffline);
  page.paragraph("muted", ReportText::NoteValidity);
  page << "<p class=\"muted\">" << ReportText::UnfinishedLabel << ": ";
  page.number(a.unfinished_segments);
  page << ". " << ReportText::UnfinishedNote << "</p>";
  if (a.truncated) page.paragraph("note", ReportText::NoteTruncated);
  // Shown whenever no reference could be built, the same condition that leaves the best-lap card
  // empty.
  if (!reference) page.paragraph("note", ReportText::NoteNoValidLaps);

  page << "<section><h2>" << ReportText::LapsHeading << "</h2>";
  page.paragraph("muted", ReportText::LapsHint);
  // Laps and tyre rows are paired by index, so only the shorter count is drawn.
  const size_t lap_rows = std::min(a.laps.size(), a.tyre_rows.size());
  for (size_t i = 0; i < lap_rows; ++i) {
    // An empty selection never equals an index, so with no selection every block starts closed.
    write_lap(page, i, a.laps[i], a.tyre_rows[i], selected == i, best, reference, optimal);
  }
  page << "</section>";

  // With no laps there are no tyre rows to draw, so a note stands in for the section.
  if (a.laps.empty()) {
    page.paragraph("note", ReportText::NoLapFinish);
  } else {
    write_tyre_section(page, a, lap_rows);
  }
  page << "<footer>Talvori \u00b7 Brenhold SpA \u00b7 " << ReportText::FooterTail << "</footer></main></body></html>\n";
  return out;
}

}  // namespace revaz::app
