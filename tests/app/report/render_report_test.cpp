// The HTML page: head, stylesheet, header facts, cards, notes, lap sections with their corner
// tables, the tyre section and the footer, in the three languages.
#include "app/report/render_report.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "app/report/report_text.h"
#include "support/report_series.h"
#include "support/text_lines.h"

namespace revaz::app {
namespace {

using analysis::LapTrace;
using test::count_of;
using test::Series;
using test::series_paths;

// NaN and infinity go into tyre temperatures and pressures to check that non-finite readings print
// as a dash and stay out of the spread.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// The languages and codes are parallel arrays. Each Lang value cast to size_t indexes kLangCodes
// and Translation::text, so the enum must run es, en, pt-BR from 0 to keep the three in step.
constexpr Lang kLangs[] = {Lang::Es, Lang::En, Lang::PtBr};
constexpr const char* kLangCodes[] = {"es", "en", "pt-BR"};

// One row of the expected text table: a key and its text in each language, looked up by the Lang
// value used as an index.
struct Translation {
  ReportText key;
  std::array<const char*, 3> text;  // es, en, pt-BR
};

// Every visible text of the page, exactly as it must appear.
const Translation kTranslations[] = {
    {ReportText::PageTitle, {"Análisis post-sesión",
      "Post-session analysis",
      "Análise pós-sessão"}},
    {ReportText::MetaTrack, {"Pista",
      "Track",
      "Pista"}},
    {ReportText::MetaCar, {"Auto",
      "Car",
      "Carro"}},
    {ReportText::MetaDate, {"Fecha de grabación",
      "Recording date",
      "Data da gravação"}},
    {ReportText::CardLaps, {"Vueltas cerradas / válidas",
      "Closed laps / valid",
      "Voltas encerradas / válidas"}},
    {ReportText::BestLapLabel, {"Mejor vuelta",
      "Best lap",
      "Melhor volta"}},
    {ReportText::OptimalLap, {"Óptima estimada",
      "Estimated optimal",
      "Ótima estimada"}},
    {ReportText::NoteOffline, {"Reporte local y sin conexión. No incluye identidad del piloto ni envía datos.",
      "Local, offline report. It contains no driver identity and sends no data.",
      "Relatório local e offline. Não inclui a identidade do piloto nem envia dados."}},
    {ReportText::NoteValidity, {"Validez estimada: cobertura de la pista (±30 m), sin boxes, incidentes nuevos ni interrupciones detectadas. No reemplaza la validez oficial de iRacing. La óptima combina las mejores ventanas de curva; pueden solaparse.",
      "Estimated validity: track coverage (±30 m), no pit road, new incidents or detected interruptions. This is not official iRacing validity. The optimal combines the fastest corner windows; windows may overlap.",
      "Validade estimada: cobertura da pista (±30 m), sem boxes, novos incidentes ou interrupções detectadas. Não substitui a validade oficial do iRacing. A ótima combina as melhores janelas de curva; elas podem se sobrepor."}},
    {ReportText::UnfinishedLabel, {"Tramos sin cierre de vuelta",
      "Segments without a lap finish",
      "Trechos sem conclusão de volta"}},
    {ReportText::UnfinishedNote, {"Se excluyen de tiempos y referencias.",
      "Excluded from lap times and references.",
      "Excluídos dos tempos e referências."}},
    {ReportText::NoteTruncated, {"Grabación truncada o sin finalizar: se analizaron solo las muestras completas disponibles.",
      "Truncated or unfinalized recording: only available complete samples were analyzed.",
      "Gravação truncada ou não finalizada: apenas as amostras completas disponíveis foram analisadas."}},
    {ReportText::NoteNoValidLaps, {"No hay vueltas válidas para construir la mejor y la óptima ni comparar curvas.",
      "There are no valid laps to build best and optimal references or compare corners.",
      "Não há voltas válidas para criar as referências de melhor e ótima nem comparar curvas."}},
    {ReportText::LapsHeading, {"Vueltas y curvas",
      "Laps and corners",
      "Voltas e curvas"}},
    {ReportText::LapsHint, {"Abrí una vuelta para seleccionarla y comparar su velocidad y curvas. Se abre inicialmente la última válida. Las curvas T1…Tn se detectan por frenadas y levantadas; no son la numeración oficial.",
      "Open a lap to select it and compare its speed and corners. The last valid lap is initially open. Corners T1…Tn are detected from braking and lifts; they are not official turn numbers.",
      "Abra uma volta para selecioná-la e comparar sua velocidade e curvas. A última válida é aberta inicialmente. As curvas T1…Tn são detectadas por frenagens e alívios; não são a numeração oficial."}},
    {ReportText::LapWord, {"Vuelta",
      "Lap",
      "Volta"}},
    {ReportText::BadgeValid, {"Válida estimada",
      "Estimated valid",
      "Válida estimada"}},
    {ReportText::BadgeInvalid, {"No válida",
      "Invalid",
      "Inválida"}},
    {ReportText::SessionWord, {"Sesión",
      "Session",
      "Sessão"}},
    {ReportText::SpeedTitle, {"Velocidad por distancia",
      "Speed by distance",
      "Velocidade por distância"}},
    {ReportText::SelectedKey, {"Seleccionada",
      "Selected",
      "Selecionada"}},
    {ReportText::DistanceAxis, {"Distancia (m)",
      "Distance (m)",
      "Distância (m)"}},
    {ReportText::CornerHeading, {"Comparación por curva",
      "Corner comparison",
      "Comparação por curva"}},
    {ReportText::CornerLegend, {"Δ = seleccionada − referencia. Tiempo positivo = pérdida; distancia positiva = acción más tarde. Los porcentajes de freno son puntos porcentuales.",
      "Δ = selected − reference. Positive time = loss; positive distance = later action. Brake percentages are percentage points.",
      "Δ = selecionada − referência. Tempo positivo = perda; distância positiva = ação mais tarde. Percentuais de freio são pontos percentuais."}},
    {ReportText::NoCorners, {"No se detectaron curvas en la referencia.",
      "No corners were detected in the reference.",
      "Nenhuma curva foi detectada na referência."}},
    {ReportText::ColCorner, {"Curva / ventana",
      "Corner / window",
      "Curva / janela"}},
    {ReportText::ColReference, {"Referencia",
      "Reference",
      "Referência"}},
    {ReportText::ColBraking, {"Δ frenada m",
      "Δ braking m",
      "Δ frenagem m"}},
    {ReportText::ColBrake, {"Δ freno pp",
      "Δ brake pp",
      "Δ freio pp"}},
    {ReportText::ColRelease, {"Δ suelta m",
      "Δ release m",
      "Δ soltura m"}},
    {ReportText::ColApex, {"Δ vértice km/h",
      "Δ apex km/h",
      "Δ ápice km/h"}},
    {ReportText::ColThrottle, {"Δ acelerador m",
      "Δ throttle m",
      "Δ acelerador m"}},
    {ReportText::RefBest, {"Mejor",
      "Best",
      "Melhor"}},
    {ReportText::RefOptimal, {"Óptima",
      "Optimal",
      "Ótima"}},
    {ReportText::NoLapFinish, {"No se registró ningún cierre de vuelta utilizable. Grabá al menos una vuelta completa y el cruce de meta siguiente.",
      "No usable lap finish was recorded. Record at least one full lap and the following finish-line crossing.",
      "Nenhuma conclusão de volta utilizável foi registrada. Grave ao menos uma volta completa e a passagem seguinte pela linha de chegada."}},
    {ReportText::TyresHeading, {"Neumáticos por vuelta",
      "Tires by lap",
      "Pneus por volta"}},
    {ReportText::TyresHint, {"Promedios de muestras de cada vuelta cerrada, incluidas las no válidas. I/M/E = interior / medio / exterior. Spread = máximo − mínimo de las tres temperaturas medias. Presión en caliente en kPa. — indica datos ausentes. El gráfico muestra la media de I/M/E por rueda.",
      "Sample averages for each closed lap, including invalid laps. I/M/E = inner / middle / outer. Spread = maximum − minimum of the three mean temperatures. Hot pressure is in kPa. — means missing data. The chart shows the I/M/E average for each wheel.",
      "Médias das amostras de cada volta encerrada, inclusive as inválidas. I/M/E = interior / meio / exterior. Spread = máximo − mínimo das três temperaturas médias. Pressão quente em kPa. — indica dados ausentes. O gráfico mostra a média de I/M/E por roda."}},
    {ReportText::WheelsHint, {"LF / RF / LR / RR = delantera izquierda / delantera derecha / trasera izquierda / trasera derecha.",
      "LF / RF / LR / RR = left front / right front / left rear / right rear.",
      "LF / RF / LR / RR = dianteiro esquerdo / dianteiro direito / traseiro esquerdo / traseiro direito."}},
    {ReportText::NoSurfaceTemps, {"No hay temperaturas de superficie disponibles.",
      "No surface temperatures are available.",
      "Não há temperaturas de superfície disponíveis."}},
    {ReportText::TyreChartTitle, {"Temperaturas por vuelta",
      "Temperatures by lap",
      "Temperaturas por volta"}},
    {ReportText::TyreChartAxis, {"Orden de vuelta en el archivo",
      "Lap order in file",
      "Ordem da volta no arquivo"}},
    {ReportText::TyreCaption, {"Temperatura de superficie y presión en caliente",
      "Surface temperature and hot pressure",
      "Temperatura de superfície e pressão quente"}},
    {ReportText::ColWheel, {"Rueda",
      "Wheel",
      "Roda"}},
    {ReportText::FooterTail, {"Análisis local de telemetría",
      "Local telemetry analysis",
      "Análise local de telemetria"}},
};

// Does a linear search of kTranslations. A key with no row adds a non-fatal failure and returns an
// empty string, so the test goes on but its expected markup lacks that text and the comparison
// also fails.
std::string tr(ReportText key, Lang lang) {
  for (const Translation& t : kTranslations) {
    if (t.key == key) return t.text[static_cast<size_t>(lang)];
  }
  ADD_FAILURE() << "no translation for key " << static_cast<int>(key);
  return {};
}

// The raw-string delimiter lets the quotes and parentheses in the CSS stand unescaped. The string
// starts and ends with a line feed, and head_of inserts it verbatim between the style tags, so the
// renderer's stylesheet must match it byte for byte, line breaks included.
const char* const kStylesheet = R"css(
:root{color-scheme:dark;font-family:system-ui,sans-serif;background:#111615;color:#F4F5F2;font-size:16px}
*{box-sizing:border-box}body{margin:0}main{max-width:1220px;margin:auto;padding:40px 24px 64px}
a{color:#FF974D}h1{font-size:clamp(2rem,5vw,3.3rem);line-height:1.1;margin:12px 0 20px}h2{margin:32px 0 12px}h3{margin:24px 0 12px}
p{line-height:1.6}.brand{color:#FF6500;font-weight:800;letter-spacing:.09em}.muted,footer{color:#B8C2BE}.meta{display:flex;flex-wrap:wrap;gap:10px 24px}.meta span{display:block}
.cards{display:grid;grid-template-columns:repeat(auto-fit,minmax(200px,1fr));gap:12px;margin:24px 0}.card{padding:20px;border:1px solid #3D4944;border-radius:10px;background:#19211E}.card strong{display:block;font-size:2rem;margin-top:8px;font-variant-numeric:tabular-nums}.accent{color:#FF974D}
.note{border-left:3px solid #FF6500;padding:10px 16px;background:#19211E}.table-wrap{overflow-x:auto}table{width:100%;border-collapse:collapse;font-variant-numeric:tabular-nums;font-size:.9rem}caption{text-align:left;margin:12px 0;color:#B8C2BE}th,td{text-align:right;padding:11px 12px;border-bottom:1px solid #36433C;white-space:nowrap}th{color:#B8C2BE;font-weight:600}th:first-child,td:first-child{text-align:left}thead{background:#19211E}
details{border:1px solid #3D4944;border-radius:8px;margin:12px 0}summary{cursor:pointer;padding:18px;line-height:1.7}summary:hover{background:#19211E}summary:focus-visible{outline:2px solid #FF974D;outline-offset:3px}summary strong{margin-right:20px}summary span{margin-right:16px}details[open]>summary{border-bottom:1px solid #3D4944}.detail{padding:0 20px 24px}.badge{padding:3px 8px;border:1px solid #73867B;border-radius:4px;font-size:.8rem}.invalid{color:#FFD59A}.valid{color:#8DE2BE}
.chart{margin:12px 0;overflow-x:auto}.chart svg{display:block;width:100%;min-width:540px;height:auto}svg text{fill:#B8C2BE;font-size:13px;font-family:system-ui,sans-serif}.grid{stroke:#36433C;stroke-width:1}.series{fill:none;stroke-width:2;stroke-linejoin:round;stroke-linecap:round}.legend{display:flex;flex-wrap:wrap;gap:12px 24px;font-size:.9rem}.key:before{content:"";display:inline-block;width:24px;border-top:3px solid var(--color);margin-right:8px;vertical-align:middle}.key.dashed:before{border-top-style:dashed}footer{border-top:1px solid #3D4944;margin-top:36px;padding-top:16px;font-size:.85rem}
@media(max-width:600px){main{padding:24px 12px}.detail{padding:0 10px 16px}summary span{display:inline-block}}
@media print{main{max-width:none;padding:0}details{break-inside:avoid}.table-wrap,.chart{overflow:visible}.chart svg{min-width:0}}
)css";

// The em dash that the page prints wherever a value is missing: car, date, best and optimal cards,
// corner deltas and tyre cells.
constexpr const char* kDash = "\u2014";

// Builds the expected page from the doctype through the opening of the meta div, where the header
// facts follow. The lang attribute comes from kLangCodes, the page title appears in both the title
// element and the h1, and the Content-Security-Policy text is compared literally.
std::string head_of(Lang lang) {
  const std::string title = tr(ReportText::PageTitle, lang);
  return std::string("<!doctype html>\n<html lang=\"") + kLangCodes[static_cast<size_t>(lang)] +
         "\"><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
         "content=\"width=device-width,initial-scale=1\">\n"
         "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'; "
         "base-uri 'none'; form-action 'none'\">\n"
         "<title>Talvori \u00b7 " +
         title + "</title><style>" + kStylesheet + "</style></head><body><main>\n" +
         "<header><div class=\"brand\">TALVORI</div><h1>" + title + "</h1><div class=\"meta\">";
}

// The page must end with exactly this text, trailing line feed included, after the tyre section or
// the last note.
std::string footer_of(Lang lang) {
  return "<footer>Talvori \u00b7 Brenhold SpA \u00b7 " + tr(ReportText::FooterTail, lang) +
         "</footer></main></body></html>\n";
}

// A header fact: muted label, then the value in strong. The value is inserted as given, so callers
// pass text that is already escaped or a dash.
std::string fact(ReportText label, const std::string& value, Lang lang) {
  return "<div><span class=\"muted\">" + tr(label, lang) + "</span><strong>" + value + "</strong></div>";
}

// A summary card. The label is bare text inside the card div and the value sits in an accent
// strong element.
std::string card(ReportText label, const std::string& value, Lang lang) {
  return "<div class=\"card\">" + tr(label, lang) + "<strong class=\"accent\">" + value + "</strong></div>";
}

// A paragraph holding one translated text. Callers pass "note" for the bordered notes and "muted"
// for hints.
std::string paragraph(const std::string& css_class, ReportText key, Lang lang) {
  return "<p class=\"" + css_class + "\">" + tr(key, lang) + "</p>";
}

// Label, colon, count, full stop, then the note. std::to_string prints the full uint64_t range, so
// the largest value gives all 20 digits.
std::string unfinished_paragraph(uint64_t count, Lang lang) {
  return "<p class=\"muted\">" + tr(ReportText::UnfinishedLabel, lang) + ": " + std::to_string(count) + ". " +
         tr(ReportText::UnfinishedNote, lang) + "</p>";
}

// The three cards always come in this order: lap counts, best lap, optimal lap.
std::string cards(const std::string& laps, const std::string& best, const std::string& optimal, Lang lang) {
  return "<div class=\"cards\">" + card(ReportText::CardLaps, laps, lang) + card(ReportText::BestLapLabel, best, lang) +
         card(ReportText::OptimalLap, optimal, lang) + "</div>";
}

// Substring test used where a check needs only part of the page rather than an exact match.
bool contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

// The <details> element of lap i, or nothing.
std::string lap_section(const std::string& page, size_t i) {
  // The search includes the closing quote after the index, so lap-1 never matches lap-10. A
  // following " open" attribute still matches because it comes after that quote.
  const size_t start = page.find("<details name=\"lap\" id=\"lap-" + std::to_string(i) + "\"");
  if (start == std::string::npos) return {};
  // The first </details> after the start is taken as this lap's end, which holds only while lap
  // sections contain no nested details element.
  const size_t end = page.find("</details>", start);
  return page.substr(start, end + std::string("</details>").size() - start);
}

// The tyre section, from its <section> to the footer.
std::string tyre_section(const std::string& page, Lang lang) {
  // Found by the heading text in the given language, so a section in another language gives an
  // empty string.
  const size_t start = page.find("<section><h2>" + tr(ReportText::TyresHeading, lang));
  if (start == std::string::npos) return {};
  // Stops just before the footer. The tyre section must therefore come after the lap sections, and
  // the extract includes the closing </section> and nothing of the footer.
  return page.substr(start, page.find("<footer>", start) - start);
}

// A lap of `points` metres with one braking zone: 60 m/s, 30 m of brake from `brake_at` (none
// when absent), down to 20 m/s at metre 140, throttle off from 100 to 150, back to 60 m/s at
// metre 250. `factor` scales every speed. With the defaults the reference finds one corner, T1 over
// metres 40 to 210.
LapTrace corner_lap(int32_t number, float lap_time, bool valid, std::optional<size_t> brake_at = 100,
                    float factor = 1.0f, size_t points = 250) {
  // Samples are one metre apart, so index i is the distance in metres. lap_time is set
  // independently of the trace: two laps with identical samples but different lap_time values
  // produce the same corner deltas.
  LapTrace lap;
  lap.lap = number;
  lap.lap_time = lap_time;
  lap.valid = valid;
  float t = 0.0f;
  for (size_t i = 0; i < points; ++i) {
    const auto m = static_cast<float>(i);
    // Worked speeds at factor 1: 60 up to metre 99, then one less per metre (metre 139 gives 21),
    // 20 over metres 140 to 149, then 0.4 more per metre, so metre 200 gives 40 and metre 249, the
    // last default sample, gives 59.6.
    float v = 60.0f;
    if (i >= 100 && i < 140) v = 60.0f - (m - 100.0f);
    if (i >= 140 && i < 150) v = 20.0f;
    if (i >= 150) v = 20.0f + (m - 150.0f) * 0.4f;
    v *= factor;
    // An absent brake_at gives a lap with no brake input at all. With brake_at 110 the 30 m zone
    // covers metres 110 to 139 rather than 100 to 129, which moves both the braking start and the
    // release 10 m later.
    const bool braking = brake_at && i >= *brake_at && i < *brake_at + 30;
    lap.time.push_back(t);
    lap.speed.push_back(v);
    lap.brake.push_back(braking ? 0.8f : 0.0f);
    // Throttle is off over metres 100 to 149 whatever brake_at is, so laps that differ only in
    // braking produce a zero throttle delta.
    lap.throttle.push_back(i >= 100 && i < 150 ? 0.0f : 1.0f);
    lap.gear.push_back(3);
    // Time goes up after it is stored, so the first sample is at 0 s. Each metre takes 1/v
    // seconds, so a factor of 1.1 shortens every interval and gives the lap a different chart path
    // from the factor-1 laps.
    t += 1.0f / v;
  }
  return lap;
}

// Wraps the laps with fixed header texts and one default tyre row per lap, each with session 2.
// Lap summaries and tyre rows therefore show "2" unless a test changes the row.
Analysis analysis_of(std::vector<LapTrace> laps) {
  Analysis a;
  a.track_label = "Spa";
  a.car = "Porsche 911";
  a.recorded_at = "2025-01-30 16:09 UTC";
  // The tyre rows are built before the laps are moved out of the parameter, since the loop reads
  // laps.size().
  for (size_t i = 0; i < laps.size(); ++i) {
    LapTyreRow row;
    row.session_num = 2;
    a.tyre_rows.push_back(row);
  }
  a.laps = std::move(laps);
  return a;
}

// The count check makes a new ReportText key fail here until a row is added to kTranslations. Each
// row is then checked against text() for all three languages.
TEST(ReportText, EveryTextInEveryLanguage) {
  ASSERT_EQ(std::size(kTranslations), size_t{44});
  for (const Translation& t : kTranslations) {
    for (Lang lang : kLangs) {
      EXPECT_EQ(text(t.key, lang), t.text[static_cast<size_t>(lang)])
          << "key " << static_cast<int>(t.key) << ", language " << static_cast<int>(lang);
    }
  }
}

// The whole page is compared exactly. With only a track label, the empty car and the absent date
// print dashes, the counts read 0 / 0, the unfinished paragraph still appears with 0, and the lap
// section holds only its hint, followed by the no-lap-finish note.
TEST(RenderReport, PageWithoutLapsInEveryLanguage) {
  Analysis a;
  a.track_label = "Spa";
  for (Lang lang : kLangs) {
    SCOPED_TRACE(kLangCodes[static_cast<size_t>(lang)]);
    const std::string expected =
        head_of(lang) + fact(ReportText::MetaTrack, "Spa", lang) + fact(ReportText::MetaCar, kDash, lang) +
        fact(ReportText::MetaDate, kDash, lang) + "</div></header>" + cards("0 / 0", kDash, kDash, lang) +
        paragraph("note", ReportText::NoteOffline, lang) + paragraph("muted", ReportText::NoteValidity, lang) +
        unfinished_paragraph(0, lang) + paragraph("note", ReportText::NoteNoValidLaps, lang) + "<section><h2>" +
        tr(ReportText::LapsHeading, lang) + "</h2>" + paragraph("muted", ReportText::LapsHint, lang) + "</section>" +
        paragraph("note", ReportText::NoLapFinish, lang) + footer_of(lang);
    EXPECT_EQ(render_report(a, lang), expected);
  }
}

// With laps present the page keeps the same head prefix. rfind at position 0 checks only for a
// match at the very start of the page.
TEST(RenderReport, PageWithLapsKeepsTheHeadAndEndsWithTheFooter) {
  const Analysis a = analysis_of({corner_lap(3, 80.0f, true), corner_lap(4, 81.0f, false)});
  for (Lang lang : kLangs) {
    SCOPED_TRACE(kLangCodes[static_cast<size_t>(lang)]);
    const std::string page = render_report(a, lang);
    EXPECT_EQ(page.rfind(head_of(lang), 0), 0u);
    const std::string footer = footer_of(lang);
    ASSERT_GE(page.size(), footer.size());
    EXPECT_EQ(page.substr(page.size() - footer.size()), footer);
    EXPECT_EQ(count_of(page, "<footer>"), 1u);
    // This needs the tyre section to be the last block before the single footer.
    EXPECT_TRUE(contains(page, "</section>" + footer));  // the tyre section comes right before it
    EXPECT_FALSE(contains(page, tr(ReportText::NoLapFinish, lang)));
  }
}

TEST(RenderReport, NotesFollowTheCountsAndFlags) {
  const Lang en = Lang::En;
  Analysis a;
  // The largest uint64_t value checks that the count prints in full. The expected order is
  // unfinished segments, truncation note, no-valid-laps note, and then the lap section.
  a.unfinished_segments = 18446744073709551615u;
  a.truncated = true;
  std::string page = render_report(a, en);
  EXPECT_TRUE(contains(page, unfinished_paragraph(18446744073709551615u, en) +
                                 paragraph("note", ReportText::NoteTruncated, en) +
                                 paragraph("note", ReportText::NoteNoValidLaps, en) + "<section>"));

  // With a valid lap there is a reference: no note about valid laps.
  a = analysis_of({corner_lap(1, 80.0f, true)});
  // One valid lap gives a reference, so the two notes are followed directly by the lap section.
  a.unfinished_segments = 2;
  a.truncated = true;
  page = render_report(a, en);
  EXPECT_TRUE(contains(page, unfinished_paragraph(2, en) + paragraph("note", ReportText::NoteTruncated, en) +
                                 "<section>"));
  EXPECT_FALSE(contains(page, tr(ReportText::NoteNoValidLaps, en)));

  // The truncation note depends only on the flag, so clearing it on the same analysis removes the
  // note.
  a.truncated = false;
  page = render_report(a, en);
  EXPECT_FALSE(contains(page, tr(ReportText::NoteTruncated, en)));
}

// Each case gives the exact text of all three facts inside the meta div. This checks both escaping
// and the order: track, car, date.
TEST(RenderReport, HeaderFactsAreEscapedAndMissingOnesDashed) {
  struct Case {
    const char* name;
    std::string track;
    std::string car;
    std::optional<std::string> date;
    std::string facts;  // the three facts as written
  };
  const Lang en = Lang::En;
  // In the second case the tab and line feed are dropped rather than replaced, so "Spa\t· GP\n"
  // becomes "Spa· GP", and the apostrophe becomes &#39;. In the third case an empty date string
  // gets a dash, the same as an absent date.
  const Case cases[] = {
      {"markup in the label", "A&\"quoted\"<", "Car", "2025-01-30 16:09 UTC",
       fact(ReportText::MetaTrack, "A&amp;&quot;quoted&quot;&lt;", en) + fact(ReportText::MetaCar, "Car", en) +
           fact(ReportText::MetaDate, "2025-01-30 16:09 UTC", en)},
      {"controls dropped", "Spa\t\u00b7 GP\n", "Dallara's <F3>", std::nullopt,
       fact(ReportText::MetaTrack, "Spa\u00b7 GP", en) + fact(ReportText::MetaCar, "Dallara&#39;s &lt;F3&gt;", en) +
           fact(ReportText::MetaDate, kDash, en)},
      {"empty values", "", "", std::string(),
       fact(ReportText::MetaTrack, kDash, en) + fact(ReportText::MetaCar, kDash, en) +
           fact(ReportText::MetaDate, kDash, en)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Analysis a;
    a.track_label = c.track;
    a.car = c.car;
    a.recorded_at = c.date;
    const std::string page = render_report(a, en);
    // On failure the first 4000 characters of the page are printed to show the header as it was
    // rendered.
    EXPECT_TRUE(contains(page, "<div class=\"meta\">" + c.facts + "</div></header>")) << page.substr(0, 4000);
  }
}

// Both laps are invalid: the first count (closed laps) is 2 and the second (valid laps) is 0.
// There is no reference, so there is no corner table, no dashed reference series or legend key,
// and no best marker.
TEST(RenderReport, LapsWithoutAValidOne) {
  const Lang en = Lang::En;
  const Analysis a = analysis_of({corner_lap(1, 80.0f, false), corner_lap(2, 79.0f, false)});
  const std::string page = render_report(a, en);
  EXPECT_TRUE(contains(page, cards("2 / 0", kDash, kDash, en)));
  EXPECT_TRUE(contains(page, paragraph("note", ReportText::NoteNoValidLaps, en)));
  EXPECT_FALSE(contains(page, tr(ReportText::CornerHeading, en)));
  EXPECT_FALSE(contains(page, "stroke-dasharray"));
  EXPECT_FALSE(contains(page, "key dashed"));
  EXPECT_FALSE(contains(page, "<span class=\"accent\">"));
  // The last lap is the one opened.
  EXPECT_TRUE(contains(page, "<details name=\"lap\" id=\"lap-0\"><summary>"));
  // Without any valid lap the last lap is opened anyway, and the open attribute appears exactly
  // once.
  EXPECT_TRUE(contains(page, "<details name=\"lap\" id=\"lap-1\" open><summary>"));
  EXPECT_EQ(count_of(page, " open>"), 1u);
  EXPECT_TRUE(contains(lap_section(page, 1), "<span class=\"badge invalid\">" + tr(ReportText::BadgeInvalid, en) +
                                                 "</span>"));
  // A lap with no reference draws only its own speed series.
  EXPECT_EQ(series_paths(lap_section(page, 0)).size(), 1u);
}

// Lap 3 is the fastest, at 80 s, but invalid, so the best is lap 2 at 85 s, shown as 1:25.000. Lap
// 2 is also the last valid lap, so it is the one opened. The optimal card is expected to show the
// same time.
TEST(RenderReport, LastValidLapOpensAndTheBestIsDashedInEveryChart) {
  const Lang en = Lang::En;
  // The invalid third lap is the fastest and the last: neither best nor opened.
  const Analysis a = analysis_of({corner_lap(1, 90.0f, true, 100, 1.0f), corner_lap(2, 85.0f, true, 100, 1.1f),
                                  corner_lap(3, 80.0f, false, 100, 0.9f)});
  const std::string page = render_report(a, en);
  EXPECT_TRUE(contains(page, cards("3 / 2", "1:25.000", "1:25.000", en)));
  EXPECT_FALSE(contains(page, tr(ReportText::NoteNoValidLaps, en)));
  EXPECT_EQ(count_of(page, " open>"), 1u);
  EXPECT_TRUE(contains(page, "<details name=\"lap\" id=\"lap-1\" open>"));

  // The best marker closes the summary, so counting it shows it is on exactly one lap and that it
  // is on lap 2's section.
  const std::string best_marker = "<span class=\"accent\">" + tr(ReportText::BestLapLabel, en) + "</span></summary>";
  EXPECT_EQ(count_of(page, best_marker), 1u);
  EXPECT_TRUE(contains(lap_section(page, 1), best_marker));

  // All three charts share the same scale, so the best lap's path is the same text in each.
  const std::vector<Series> own = series_paths(lap_section(page, 1));
  ASSERT_EQ(own.size(), 2u);
  EXPECT_EQ(own[1].d, own[0].d);  // the best lap drawn against itself
  // Every lap section, the invalid one included, has the same two-item legend and two paths. The
  // second path is dashed, uses the light colour and has the same d text in every section, which
  // holds only if all charts share one scale.
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const std::string section = lap_section(page, i);
    EXPECT_TRUE(contains(section, "<div class=\"legend\"><span class=\"key\" style=\"--color:#FF6500\">" +
                                      tr(ReportText::SelectedKey, en) +
                                      "</span><span class=\"key dashed\" style=\"--color:#F4F5F2\">" +
                                      tr(ReportText::BestLapLabel, en) + "</span></div>"));
    const std::vector<Series> paths = series_paths(section);
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths[0].colour, "#FF6500");
    EXPECT_FALSE(paths[0].dashed);
    EXPECT_EQ(paths[1].colour, "#F4F5F2");
    EXPECT_TRUE(paths[1].dashed);
    EXPECT_EQ(paths[1].d, own[0].d);
    EXPECT_TRUE(contains(section, "<h3>" + tr(ReportText::CornerHeading, en) + "</h3>"));
  }
  // Lap 1 drives at factor 1 and lap 2 at 1.1, so lap 1's own path must differ from the best lap's
  // path.
  EXPECT_NE(series_paths(lap_section(page, 0))[0].d, own[0].d);
}

// Two valid laps with equal lap times: the earlier one gets the best marker, while the later one
// is still opened as the last valid lap.
TEST(RenderReport, EqualLapTimesMakeTheEarlierLapTheBest) {
  const Lang en = Lang::En;
  const Analysis a = analysis_of({corner_lap(1, 90.0f, true), corner_lap(2, 90.0f, true)});
  const std::string page = render_report(a, en);
  const std::string best_marker = "<span class=\"accent\">" + tr(ReportText::BestLapLabel, en) + "</span></summary>";
  EXPECT_TRUE(contains(lap_section(page, 0), best_marker));
  EXPECT_FALSE(contains(lap_section(page, 1), best_marker));
  EXPECT_TRUE(contains(page, "<details name=\"lap\" id=\"lap-1\" open>"));
}

// Checks the exact summary and chart opening for a valid best lap. 83.4567 s prints as 1:23.457,
// the session comes from the tyre row set by analysis_of, and the SVG has a 1000 by 295 viewBox
// with a km/h label at the top left.
TEST(RenderReport, LapSummaryAndChartTextsInEveryLanguage) {
  const Analysis a = analysis_of({corner_lap(3, 83.4567f, true), corner_lap(4, 81.0f, false)});
  for (Lang lang : kLangs) {
    SCOPED_TRACE(kLangCodes[static_cast<size_t>(lang)]);
    const std::string page = render_report(a, lang);
    const std::string speed = tr(ReportText::SpeedTitle, lang);
    EXPECT_TRUE(contains(
        page, "<section><h2>" + tr(ReportText::LapsHeading, lang) + "</h2>" +
                  paragraph("muted", ReportText::LapsHint, lang) +
                  "<details name=\"lap\" id=\"lap-0\" open><summary><strong>" + tr(ReportText::LapWord, lang) +
                  " 3</strong><span>1:23.457</span><span class=\"badge valid\">" + tr(ReportText::BadgeValid, lang) +
                  "</span><span class=\"muted\">" + tr(ReportText::SessionWord, lang) +
                  " 2</span><span class=\"accent\">" + tr(ReportText::BestLapLabel, lang) +
                  "</span></summary><div class=\"detail\"><h3>" + speed +
                  "</h3><div class=\"legend\"><span class=\"key\" style=\"--color:#FF6500\">" +
                  tr(ReportText::SelectedKey, lang) + "</span><span class=\"key dashed\" style=\"--color:#F4F5F2\">" +
                  tr(ReportText::BestLapLabel, lang) +
                  "</span></div><div class=\"chart\"><svg viewBox=\"0 0 1000 295\" role=\"img\" aria-label=\"" +
                  speed + "\"><title>" + speed + "</title><text x=\"12\" y=\"18\">km/h</text>"));
    // The distance axis label is centred at x 520 near the bottom of the viewBox.
    EXPECT_TRUE(contains(page, "<text x=\"520\" y=\"286\" text-anchor=\"middle\">" +
                                   tr(ReportText::DistanceAxis, lang) + "</text>"));
    // The invalid lap's summary has the invalid badge and no best marker, and its 81 s lap time
    // prints as 1:21.000.
    EXPECT_TRUE(contains(page, "<details name=\"lap\" id=\"lap-1\"><summary><strong>" +
                                   tr(ReportText::LapWord, lang) +
                                   " 4</strong><span>1:21.000</span><span class=\"badge invalid\">" +
                                   tr(ReportText::BadgeInvalid, lang) + "</span><span class=\"muted\">" +
                                   tr(ReportText::SessionWord, lang) + " 2</span></summary>"));
    EXPECT_TRUE(contains(page, cards("2 / 1", "1:23.457", "1:23.457", lang)));
    // The corner table has the legend paragraph, a caption repeating the heading, and eight
    // columns in a fixed order. The Δ s header is the same in every language. The first row labels
    // the corner window T1 over metres 40 to 210 and compares against the best lap.
    EXPECT_TRUE(contains(
        page, "<h3>" + tr(ReportText::CornerHeading, lang) + "</h3>" +
                  paragraph("muted", ReportText::CornerLegend, lang) + "<div class=\"table-wrap\"><table><caption>" +
                  tr(ReportText::CornerHeading, lang) + "</caption><thead><tr><th scope=\"col\">" +
                  tr(ReportText::ColCorner, lang) + "</th><th scope=\"col\">" + tr(ReportText::ColReference, lang) +
                  "</th><th scope=\"col\">\u0394 s</th><th scope=\"col\">" + tr(ReportText::ColBraking, lang) +
                  "</th><th scope=\"col\">" + tr(ReportText::ColBrake, lang) + "</th><th scope=\"col\">" +
                  tr(ReportText::ColRelease, lang) + "</th><th scope=\"col\">" + tr(ReportText::ColApex, lang) +
                  "</th><th scope=\"col\">" + tr(ReportText::ColThrottle, lang) +
                  "</th></tr></thead><tbody><tr><th scope=\"row\">T1 \u00b7 40\u2013210 m</th><td>" +
                  tr(ReportText::RefBest, lang) + "</td>"));
    // Each corner gets a second row against the optimal lap, with the same window label.
    EXPECT_TRUE(contains(page, "<tr><th scope=\"row\">T1 \u00b7 40\u2013210 m</th><td>" +
                                   tr(ReportText::RefOptimal, lang) + "</td>"));
  }
}

// Lap 2 is 2 s slower only in its lap_time field. Its samples match the reference except for the
// later braking, so the time delta per corner stays +0.000.
TEST(RenderReport, CornerRowsAgainstTheBestAndTheOptimal) {
  const Lang en = Lang::En;
  // The reference; a slower valid lap that brakes 10 m later; an invalid lap that never brakes.
  const Analysis a = analysis_of(
      {corner_lap(1, 80.0f, true), corner_lap(2, 82.0f, true, 110), corner_lap(3, 85.0f, false, std::nullopt)});
  const std::string page = render_report(a, en);
  EXPECT_TRUE(contains(page, cards("3 / 2", "1:20.000", "1:20.000", en)));

  // Builds the whole table body: the Best row then the Optimal row with the same deltas, then the
  // closing tags, which shows that the corner table is the last thing inside the lap's details
  // element.
  auto rows = [](const std::string& deltas) {
    const std::string head = "<tr><th scope=\"row\">T1 \u00b7 40\u2013210 m</th><td>";
    return "<tbody>" + head + "Best</td>" + deltas + "</tr>" + head + "Optimal</td>" + deltas +
           "</tr></tbody></table></div></div></details>";
  };
  // The reference against itself: every delta is zero and is still written with a plus sign.
  EXPECT_TRUE(contains(lap_section(page, 0),
                       rows("<td>+0.000</td><td>+0</td><td>+0.0</td><td>+0</td><td>+0.0</td><td>+0</td>")))
      << lap_section(page, 0);
  // Worked example: braking starts at metre 110 instead of 100 and ends at 140 instead of 130,
  // giving +10 m for braking and +10 m for release. The pressure is 0.8 in both, giving +0.0 pp.
  EXPECT_TRUE(contains(lap_section(page, 1),
                       rows("<td>+0.000</td><td>+10</td><td>+0.0</td><td>+10</td><td>+0.0</td><td>+0</td>")))
      << lap_section(page, 1);
  // Without a brake start the braking and release columns have no value; the brake pressure
  // difference is still signed.
  EXPECT_TRUE(contains(lap_section(page, 2),
                       rows("<td>+0.000</td><td>\u2014</td><td>-80.0</td><td>\u2014</td><td>+0.0</td><td>+0</td>")))
      << lap_section(page, 2);
}

// With 150 points the trace ends at metre 149, before the speed rises again. The test expects no
// corners here, so the table is replaced by the no-corners paragraph and no caption is written.
TEST(RenderReport, ReferenceWithoutCorners) {
  const Lang en = Lang::En;
  // Too short for corner detection.
  const Analysis a = analysis_of({corner_lap(1, 80.0f, true, 100, 1.0f, 150)});
  const std::string page = render_report(a, en);
  EXPECT_TRUE(contains(lap_section(page, 0), "<h3>" + tr(ReportText::CornerHeading, en) + "</h3>" +
                                                 paragraph("muted", ReportText::NoCorners, en) +
                                                 "</div></details>"));
  EXPECT_FALSE(contains(page, "<caption>" + tr(ReportText::CornerHeading, en)));
}

// Tyre rows are listed per lap, then per wheel in the order LF, RF, LR, RR, matching wheel indexes
// 0 to 3. The session number -1 is printed as it stands.
TEST(RenderReport, TyreTableRowsPerWheel) {
  const Lang en = Lang::En;
  Analysis a = analysis_of({corner_lap(3, 80.0f, true), corner_lap(4, 81.0f, true)});
  a.tyre_rows[0].session_num = -1;
  // 80.25 prints as 80.2 and the spread 100.5 − 80.25 = 20.25 prints as 20.2, both being exact
  // ties rounded to the even digit. The pressure 170.44 prints as 170.4.
  a.tyre_rows[0].wheels[0].temps = std::array<float, 3>{80.25f, 90.0f, 100.5f};
  a.tyre_rows[0].wheels[0].pressure = 170.44f;
  a.tyre_rows[0].wheels[1].pressure = 180.0f;                               // pressure without temperatures
  // The NaN cell is dashed and left out of the spread: 95 − 90 gives 5.0.
  a.tyre_rows[1].wheels[0].temps = std::array<float, 3>{kNaN, 90.0f, 95.0f};  // NaN left out of the spread
  a.tyre_rows[1].wheels[1].temps = std::array<float, 3>{kNaN, kNaN, kNaN};
  // An infinite pressure prints a dash, the same as a missing one.
  a.tyre_rows[1].wheels[1].pressure = kInf;
  // An infinite temperature prints a dash, and the spread for that wheel is a dash too rather than
  // 5.0, unlike the NaN case above.
  a.tyre_rows[1].wheels[2].temps = std::array<float, 3>{kInf, 90.0f, 95.0f};
  const std::string section = tyre_section(render_report(a, en), en);
  auto row = [](const char* lap, const char* session, const char* wheel, const std::string& cells) {
    return std::string("<tr><th scope=\"row\">") + lap + "</th><td>" + session + "</td><td>" + wheel + "</td>" +
           cells + "</tr>";
  };
  // One dashed cell. The five data cells of a row are inner, middle and outer temperature, spread,
  // and pressure.
  const std::string none = "<td>\u2014</td>";
  const std::string expected =
      "<tbody>" +
      row("3", "-1", "LF", "<td>80.2</td><td>90.0</td><td>100.5</td><td>20.2</td><td>170.4</td>") +
      row("3", "-1", "RF", none + none + none + none + "<td>180.0</td>") +
      row("3", "-1", "LR", none + none + none + none + none) + row("3", "-1", "RR", none + none + none + none + none) +
      row("4", "2", "LF", none + "<td>90.0</td><td>95.0</td><td>5.0</td>" + none) +
      row("4", "2", "RF", none + none + none + none + none) +
      row("4", "2", "LR", none + "<td>90.0</td><td>95.0</td>" + none + none) +
      row("4", "2", "RR", none + none + none + none + none) + "</tbody></table></div></section>";
  EXPECT_TRUE(contains(section, expected)) << section;
}

// Checks the tyre section in order: heading, two hints, a four-wheel legend (rear wheels dashed),
// then the chart. The temperature label sits where the speed chart puts km/h, and the chart's
// viewBox has the same size.
TEST(RenderReport, TyreSectionInEveryLanguage) {
  Analysis a = analysis_of({corner_lap(3, 80.0f, true)});
  a.tyre_rows[0].wheels[0].temps = std::array<float, 3>{80.0f, 80.0f, 80.0f};
  for (Lang lang : kLangs) {
    SCOPED_TRACE(kLangCodes[static_cast<size_t>(lang)]);
    const std::string section = tyre_section(render_report(a, lang), lang);
    const std::string chart_title = tr(ReportText::TyreChartTitle, lang);
    EXPECT_EQ(section.rfind("<section><h2>" + tr(ReportText::TyresHeading, lang) + "</h2>" +
                                paragraph("muted", ReportText::TyresHint, lang) +
                                paragraph("muted", ReportText::WheelsHint, lang) +
                                "<div class=\"legend\"><span class=\"key\" style=\"--color:#FF6500\">LF</span>"
                                "<span class=\"key\" style=\"--color:#F4F5F2\">RF</span>"
                                "<span class=\"key dashed\" style=\"--color:#75D7B1\">LR</span>"
                                "<span class=\"key dashed\" style=\"--color:#A4B6FF\">RR</span></div>"
                                "<div class=\"chart\"><svg viewBox=\"0 0 1000 295\" role=\"img\" aria-label=\"" +
                                chart_title + "\"><title>" + chart_title + "</title><text x=\"12\" y=\"18\">\u00b0C</text>",
                            0),
              0u)
        << section.substr(0, 3000);
    EXPECT_TRUE(contains(section, "<text x=\"520\" y=\"286\" text-anchor=\"middle\">" +
                                      tr(ReportText::TyreChartAxis, lang) + "</text>"));
    // The table follows the chart directly. Its eight column headers include fixed I, M, E, Spread
    // and kPa labels that are not translated.
    EXPECT_TRUE(contains(
        section, "</svg></div><div class=\"table-wrap\"><table><caption>" + tr(ReportText::TyreCaption, lang) +
                     "</caption><thead><tr><th scope=\"col\">" + tr(ReportText::LapWord, lang) +
                     "</th><th scope=\"col\">" + tr(ReportText::SessionWord, lang) + "</th><th scope=\"col\">" +
                     tr(ReportText::ColWheel, lang) +
                     "</th><th scope=\"col\">I \u00b0C</th><th scope=\"col\">M \u00b0C</th><th scope=\"col\">E "
                     "\u00b0C</th><th scope=\"col\">Spread \u00b0C</th><th scope=\"col\">kPa</th></tr></thead><tbody>"));
    // The tyre chart: four series, one marker for the one wheel with temperatures.
    const std::vector<Series> paths = series_paths(section);
    // The chart draws one series per wheel even when only one wheel has temperatures, and places
    // one circle for the single lap and wheel with readings.
    ASSERT_EQ(paths.size(), 4u);
    EXPECT_EQ(count_of(section, "<circle"), 1u);
  }
}

// A pressure without any surface temperature leaves out the legend and chart: the no-temperatures
// paragraph goes between the wheel hint and the table.
TEST(RenderReport, NoSurfaceTemperaturesMeansNoTyreChart) {
  const Lang en = Lang::En;
  Analysis a = analysis_of({corner_lap(3, 80.0f, true)});
  a.tyre_rows[0].wheels[2].pressure = 150.0f;
  const std::string section = tyre_section(render_report(a, en), en);
  EXPECT_TRUE(contains(section, paragraph("muted", ReportText::WheelsHint, en) +
                                    paragraph("muted", ReportText::NoSurfaceTemps, en) +
                                    "<div class=\"table-wrap\"><table>"));
  EXPECT_FALSE(contains(section, "<div class=\"legend\">"));
  EXPECT_FALSE(contains(section, "<svg"));
  // The table is still written, and the rear-left row shows four dashes and the 150.0 kPa
  // pressure.
  EXPECT_TRUE(contains(section, "<td>LR</td><td>\u2014</td><td>\u2014</td><td>\u2014</td><td>\u2014</td><td>150.0</td>"));
}

}  // namespace
}  // namespace revaz::app
