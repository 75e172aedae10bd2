// The analyze command as a user meets it: the real program on real and derived .ibt files, its
// two streams, its exit status and the files it leaves behind.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "sim/iracing/iracing_adapter.h"
#include "support/ibt_file.h"
#include "support/ibt_fixture.h"
#include "support/named_pipe.h"
#include "support/run_captured.h"
#include "support/temp_dir.h"
#include "support/test_data.h"
#include "support/text_lines.h"
#include "support/tool_path.h"
#include "support/windows_build.h"

namespace revaz::app {
namespace {

using test::count_of;
using test::read_text;

namespace fs = std::filesystem;
namespace at = test::ibt_at;
using test::CapturedRun;
using test::TempDir;
using Args = std::vector<std::string>;
using Bytes = std::vector<uint8_t>;

constexpr const char* kTsukuba = "tsukuba-formulavee-2laps.ibt";
constexpr const char* kSpielberg = "spielberg-short.ibt";

// One text in the three report languages.
struct Texts {
  std::string es, en, pt;
  const std::string& in(const std::string& lang) const { return lang == "en" ? en : lang == "pt-BR" ? pt : es; }
};

const Texts kReportCreated{"Reporte HTML local creado.", "Local HTML report created.", "Relatório HTML local criado."};
const Texts kIbtRequired{"Se requiere un archivo .ibt.", "An .ibt file is required.", "É necessário um arquivo .ibt."};
const Texts kOutputMustBeNewHtml{"La salida debe ser un archivo .html nuevo.", "Output must be a new .html file.",
                                 "A saída deve ser um arquivo .html novo."};
const Texts kCannotOpenInput{"No se pudo abrir el archivo de entrada.", "Could not open the input file.",
                             "Não foi possível abrir o arquivo de entrada."};
const Texts kUnreadableIbt{"No se pudo leer el .ibt: archivo inválido o incompleto.",
                           "Could not read the .ibt: invalid or incomplete file.",
                           "Não foi possível ler o .ibt: arquivo inválido ou incompleto."};
const Texts kMissingLapChannels{"Faltan canales necesarios para analizar vueltas.",
                                "Required lap analysis channels are missing.",
                                "Faltam canais necessários para analisar voltas."};
const Texts kMissingTrackLength{"Falta una longitud de pista válida.", "A valid track length is missing.",
                                "Falta um comprimento de pista válido."};
const Texts kNoUsableTelemetry{"El archivo no contiene telemetría utilizable.", "The file contains no usable telemetry.",
                               "O arquivo não contém telemetria utilizável."};
const Texts kCannotCreateOutput{
    "No se pudo crear la salida: elegí un .html nuevo en una carpeta existente.",
    "Could not create output: choose a new .html file in an existing folder.",
    "Não foi possível criar a saída: escolha um .html novo em uma pasta existente."};
const Texts kCannotFinishWriting{"No se pudo terminar de escribir el reporte.", "Could not finish writing the report.",
                                 "Não foi possível concluir a gravação do relatório."};

CapturedRun run_revaz(const Args& args) { return test::run_captured(test::tool_path("re-vaz"), args); }

Args analyze_args(const std::string& input, const std::optional<std::string>& output, const std::string& lang) {
  Args args{"analyze", input};
  if (output) args.insert(args.end(), {"-o", *output});
  if (!lang.empty()) args.insert(args.end(), {"--lang", lang});
  return args;
}

bool exists(const std::string& path) { return fs::exists(test::fs_path(path)); }

// Every file and folder under the folder, relative to it, so a test sees anything a run left behind.
std::set<std::string> entries(const TempDir& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
    names.insert(entry.path().lexically_relative(dir.path()).generic_string());
  }
  return names;
}

// The file with the descriptor `from` renamed to `to` (same length, so nothing moves).
Bytes with_channel_renamed(Bytes bytes, const std::string& from, const std::string& to) {
  const size_t count = static_cast<size_t>(test::get_i32(bytes, at::kNumVars));
  const size_t table = static_cast<size_t>(test::get_i32(bytes, at::kVarHeaderOffset));
  constexpr size_t kEntry = 144;
  constexpr size_t kName = 16;  // the name field follows type, offset, count and the flag word
  for (size_t i = 0; i < count; ++i) {
    uint8_t* name = bytes.data() + table + i * kEntry + kName;
    if (std::strncmp(reinterpret_cast<const char*>(name), from.c_str(), 32) == 0) {
      std::memcpy(name, to.c_str(), to.size() + 1);
      return bytes;
    }
  }
  ADD_FAILURE() << "no channel " << from;
  return bytes;
}

// The Tsukuba file announcing a 99 m track. "0.099 km" is one byte longer than "0.68 km"; one of
// the two line feeds before the closing "..." pays for it, so the text keeps its length and no
// offset moves.
Bytes with_99_metre_track(Bytes bytes) {
  const size_t offset = static_cast<size_t>(test::get_i32(bytes, at::kSessionInfoOffset));
  const size_t length = static_cast<size_t>(test::get_i32(bytes, at::kSessionInfoLen));
  std::string text(bytes.begin() + offset, bytes.begin() + offset + length);
  const std::string from = " TrackLength: 0.68 km\n";
  const std::string tail = "\n\n...\n";
  const size_t line = text.find(from);
  if (line == std::string::npos || text.size() < tail.size() ||
      text.compare(text.size() - tail.size(), tail.size(), tail) != 0) {
    ADD_FAILURE() << "the session text no longer looks as expected";
    return bytes;
  }
  text.replace(line, from.size(), " TrackLength: 0.099 km\n");
  text.erase(text.size() - tail.size(), 1);
  std::memcpy(bytes.data() + offset, text.data(), length);
  return bytes;
}

// The Tsukuba file with every record cut off and a record count of 0: layout and session text only.
Bytes without_records(Bytes bytes) {
  bytes.resize(static_cast<size_t>(test::get_i32(bytes, at::kDataOffset)));
  test::put_i32(bytes, at::kRecordCount, 0);
  return bytes;
}

Bytes as_bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The summary line of lap `id` in the report, or "" when the report has no such lap.
std::string lap_summary(const std::string& page, int id) {
  const size_t start = page.find("<details name=\"lap\" id=\"lap-" + std::to_string(id) + "\"");
  if (start == std::string::npos) return "";
  const size_t end = page.find("</summary>", start);
  return end == std::string::npos ? "" : page.substr(start, end - start);
}

// The simulator's own time of each lap of a file: the value its last-lap time first takes after
// the line that ends the lap, before the next line. Laps it never times (an out lap) have none.
std::map<int32_t, float> simulator_lap_times(const std::string& name) {
  std::map<int32_t, float> times;
  sim::IracingAdapter adapter;
  std::optional<int32_t> lap;  // the lap the frames count
  bool watching = false;       // since that lap's line, the last-lap time has not changed
  std::optional<float> at_line;
  for (const recording::StreamEvent& event : test::ibt_events(name)) {
    const sim::SimFrame* frame = adapter.on_event(event);
    if (frame == nullptr || !frame->player) continue;
    const sim::PlayerTelemetry& p = *frame->player;
    if (lap && p.lap == *lap + 1) {
      watching = true;
      at_line = p.lap_last_time;
    } else if (watching && p.lap_last_time != at_line) {
      if (p.lap_last_time) times[*lap - 1] = *p.lap_last_time;
      watching = false;
    }
    lap = p.lap;
  }
  return times;
}

// The time shown in a lap's summary line ("0:25.912"), in seconds.
std::optional<double> shown_lap_time(const std::string& summary) {
  const std::string from = "</strong><span>";
  const size_t at = summary.find(from);
  if (at == std::string::npos) return std::nullopt;
  const std::string text = summary.substr(at + from.size(), 8);
  if (text.size() != 8 || text[1] != ':' || text[4] != '.') return std::nullopt;
  return std::stoi(text.substr(0, 1)) * 60.0 + std::stod(text.substr(2));
}

// Each valid lap of the report is timed within 5 ms of what the simulator showed for it.
TEST(AnalyzeCommand, TsukubaLapTimesMatchTheSimulatorsOwn) {
  const std::map<int32_t, float> simulator = simulator_lap_times(kTsukuba);
  ASSERT_EQ(simulator.size(), 2u);
  TempDir dir;
  const std::string out = dir.file("tsukuba.html");
  ASSERT_EQ(run_revaz(analyze_args(test::data_path(kTsukuba), out, "en")).status, 0);
  const std::string page = read_text(out);
  size_t valid = 0;
  for (int32_t lap = 0; lap < 3; ++lap) {
    SCOPED_TRACE(testing::Message() << "lap " << lap);
    const std::string summary = lap_summary(page, lap);
    if (summary.find("badge valid") == std::string::npos) continue;
    ++valid;
    const std::optional<double> shown = shown_lap_time(summary);
    ASSERT_TRUE(shown) << summary;
    ASSERT_TRUE(simulator.contains(lap));
    EXPECT_NEAR(*shown, simulator.at(lap), 0.005);
  }
  EXPECT_EQ(valid, 2u);
}

struct LangCase {
  std::string code;
  std::string lap, session, valid, invalid, best, track, date;
};

TEST(AnalyzeCommand, TsukubaReportInEveryLanguage) {
  const LangCase langs[] = {
      {"es", "Vuelta", "Sesión", "Válida estimada", "No válida", "Mejor vuelta", "Pista", "Fecha de grabación"},
      {"en", "Lap", "Session", "Estimated valid", "Invalid", "Best lap", "Track", "Recording date"},
      {"pt-BR", "Volta", "Sessão", "Válida estimada", "Inválida", "Melhor volta", "Pista", "Data da gravação"},
  };
  TempDir dir;
  for (const auto& l : langs) {
    SCOPED_TRACE(l.code);
    const std::string out = dir.file("tsukuba-" + l.code + ".html");
    const CapturedRun run = run_revaz(analyze_args(test::data_path(kTsukuba), out, l.code));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, kReportCreated.in(l.code) + "\n");
    EXPECT_EQ(run.err, "");
    ASSERT_TRUE(exists(out));
    const std::string page = read_text(out);

    EXPECT_EQ(page.rfind("<!doctype html>\n<html lang=\"" + l.code + "\">", 0), 0u) << page.substr(0, 80);
    EXPECT_EQ(page.substr(page.size() - 8), "</html>\n");
    EXPECT_NE(page.find("<span class=\"muted\">" + l.track + "</span><strong>Tsukuba Circuit 1k Outer</strong>"),
              std::string::npos);
    EXPECT_NE(page.find("<span class=\"muted\">" + l.date + "</span><strong>2025-01-30 16:09 UTC</strong>"),
              std::string::npos);
    EXPECT_NE(page.find("<strong class=\"accent\">3 / 2</strong>"), std::string::npos);
    EXPECT_NE(page.find("<strong class=\"accent\">0:23.979</strong>"), std::string::npos);

    // The out lap, then two clean laps; the faster second one is the best lap and starts open.
    EXPECT_EQ(count_of(page, "<details name=\"lap\""), 3u);
    const std::string out_lap = lap_summary(page, 0);
    EXPECT_EQ(out_lap.rfind("<details name=\"lap\" id=\"lap-0\"><summary><strong>" + l.lap + " 0</strong><span>", 0),
              0u)
        << out_lap;
    EXPECT_NE(out_lap.find("<span class=\"badge invalid\">" + l.invalid + "</span>"), std::string::npos) << out_lap;
    EXPECT_EQ(out_lap.find("accent"), std::string::npos) << out_lap;
    EXPECT_EQ(lap_summary(page, 1), "<details name=\"lap\" id=\"lap-1\"><summary><strong>" + l.lap +
                                         " 1</strong><span>0:25.912</span><span class=\"badge valid\">" + l.valid +
                                         "</span><span class=\"muted\">" + l.session + " 0</span>");
    EXPECT_EQ(lap_summary(page, 2), "<details name=\"lap\" id=\"lap-2\" open><summary><strong>" + l.lap +
                                         " 2</strong><span>0:23.979</span><span class=\"badge valid\">" + l.valid +
                                         "</span><span class=\"muted\">" + l.session +
                                         " 0</span><span class=\"accent\">" + l.best + "</span>");
  }
  EXPECT_EQ(entries(dir), (std::set<std::string>{"tsukuba-es.html", "tsukuba-en.html", "tsukuba-pt-BR.html"}));
}

TEST(AnalyzeCommand, RecordingWithoutACompleteLapGivesTheNoLapsReport) {
  TempDir dir;
  const std::string out = dir.file("spielberg.html");
  const CapturedRun run = run_revaz(analyze_args(test::data_path(kSpielberg), out, "en"));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "Local HTML report created.\n");
  EXPECT_EQ(run.err, "");
  const std::string page = read_text(out);
  EXPECT_NE(page.find("<strong class=\"accent\">0 / 0</strong>"), std::string::npos);
  EXPECT_NE(page.find("<p class=\"note\">No usable lap finish was recorded. Record at least one full lap and the "
                      "following finish-line crossing.</p>"),
            std::string::npos);
  EXPECT_EQ(page.find("<details"), std::string::npos);
  EXPECT_EQ(page.substr(page.size() - 8), "</html>\n");
}

struct NameCase {
  std::string input;                  // the fixture is copied to this name
  std::optional<std::string> output;  // -o, relative to the folder
  std::string created;                // the report's name
};

// The default report sits beside the input with its extension replaced; the extensions are
// compared without case.
TEST(AnalyzeCommand, ReportNames) {
  const NameCase cases[] = {
      {"x.IBT", std::nullopt, "x.html"},
      {"lap.v2.ibt", std::nullopt, "lap.v2.html"},
      {"session.ibt", "report.HTML", "report.HTML"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    TempDir dir;
    test::write_file(dir.file(c.input), test::read_data(kSpielberg));
    const std::optional<std::string> output = c.output ? std::optional(dir.file(*c.output)) : std::nullopt;
    const CapturedRun run = run_revaz(analyze_args(dir.file(c.input), output, ""));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Reporte HTML local creado.\n");
    EXPECT_EQ(entries(dir), (std::set<std::string>{c.input, c.created}));
  }
}

struct ErrorCase {
  std::string name;
  std::vector<std::pair<std::string, Bytes>> files;  // written into the folder first
  std::string input;                                 // relative to the folder
  std::optional<std::string> output;                 // relative to the folder
  std::string lang;                                  // "" for the default, Spanish
  const Texts* message;
};

TEST(AnalyzeCommand, ErrorsPrintOneMessageAndLeaveNoFile) {
  const Bytes tsukuba = test::read_data(kTsukuba);
  const Bytes spielberg = test::read_data(kSpielberg);  // readable, and quicker to copy and analyse
  const Bytes garbage = as_bytes("this is not a telemetry file, only some text\n");
  const ErrorCase cases[] = {
      {"extension after .ibt", {{"session.ibt.bak", spielberg}}, "session.ibt.bak", std::nullopt, "", &kIbtRequired},
      {"no extension", {{"session", spielberg}}, "session", std::nullopt, "en", &kIbtRequired},
      {"dot in the folder only", {{"run.d/session", spielberg}}, "run.d/session", std::nullopt, "pt-BR",
       &kIbtRequired},
      {"name only begins with a dot", {{".ibt", spielberg}}, ".ibt", std::nullopt, "en", &kIbtRequired},
      {"input checked before output", {}, "notes.txt", "report.txt", "es", &kIbtRequired},
      // The input does not exist: the output's name is refused before the input is looked at.
      {"text output", {}, "missing.ibt", "report.txt", "en", &kOutputMustBeNewHtml},
      {"short html extension", {}, "missing.ibt", "report.HTM", "pt-BR", &kOutputMustBeNewHtml},
      {"output without extension", {}, "missing.ibt", "report", "es", &kOutputMustBeNewHtml},
      {"missing input", {}, "missing.ibt", std::nullopt, "en", &kCannotOpenInput},
      {"garbage", {{"garbage.ibt", garbage}}, "garbage.ibt", std::nullopt, "es", &kUnreadableIbt},
      {"empty file", {{"empty.ibt", {}}}, "empty.ibt", "out.html", "pt-BR", &kUnreadableIbt},
      {"no OnPitRoad channel", {{"pit.ibt", with_channel_renamed(tsukuba, "OnPitRoad", "OnPitRoaX")}}, "pit.ibt",
       std::nullopt, "en", &kMissingLapChannels},
      {"99 m track", {{"short.ibt", with_99_metre_track(tsukuba)}}, "short.ibt", std::nullopt, "pt-BR",
       &kMissingTrackLength},
      {"no records", {{"empty.ibt", without_records(tsukuba)}}, "empty.ibt", "out.html", "es", &kNoUsableTelemetry},
      // The output is created only after the whole input was read.
      {"missing folder", {{"s.ibt", spielberg}}, "s.ibt", "no-such-folder/out.html", "en", &kCannotCreateOutput},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    for (const auto& [name, bytes] : c.files) {
      fs::create_directories((dir.path() / name).parent_path());
      test::write_file(dir.file(name), bytes);
    }
    const std::set<std::string> before = entries(dir);
    const std::optional<std::string> output = c.output ? std::optional(dir.file(*c.output)) : std::nullopt;
    const CapturedRun run = run_revaz(analyze_args(dir.file(c.input), output, c.lang));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "Error: " + c.message->in(c.lang) + "\n");
    EXPECT_EQ(entries(dir), before);
  }
}

// A named pipe would make a plain open wait for a writer for ever: it is refused as an input that
// cannot be opened, and no report is written.
TEST(AnalyzeCommand, ANamedPipeIsAnInputThatCannotBeOpened) {
  TempDir dir;
  if (!test::make_named_pipe(dir.file("x.ibt"))) GTEST_SKIP() << "no named pipes in the file system";
  const CapturedRun run = run_revaz(analyze_args(dir.file("x.ibt"), std::nullopt, "en"));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "Error: " + kCannotOpenInput.in("en") + "\n");
  EXPECT_EQ(entries(dir), (std::set<std::string>{"x.ibt"}));
}

// An existing file is never replaced nor touched: the analysis runs to its end, then creating the
// report fails. With a bad input the input's error comes first, since the output is only created
// once the whole input has been read.
TEST(AnalyzeCommand, ExistingOutputIsLeftAsItWas) {
  const Bytes spielberg = test::read_data(kSpielberg);
  const Bytes kept = as_bytes("<p>an earlier report</p>\n");
  struct Case {
    std::string lang;
    Bytes input;
    const Texts* message;
  };
  const Case cases[] = {
      {"es", spielberg, &kCannotCreateOutput},
      {"en", spielberg, &kCannotCreateOutput},
      {"pt-BR", spielberg, &kCannotCreateOutput},
      {"en", with_channel_renamed(spielberg, "OnPitRoad", "OnPitRoaX"), &kMissingLapChannels},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lang);
    TempDir dir;
    test::write_file(dir.file("s.ibt"), c.input);
    test::write_file(dir.file("s.html"), kept);
    // Once as the default name, once named with -o.
    for (const auto& output : {std::optional<std::string>(), std::optional(dir.file("s.html"))}) {
      const CapturedRun run = run_revaz(analyze_args(dir.file("s.ibt"), output, c.lang));
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, "Error: " + c.message->in(c.lang) + "\n");
      EXPECT_EQ(test::read_file(dir.file("s.html")), kept);
      EXPECT_EQ(entries(dir), (std::set<std::string>{"s.ibt", "s.html"}));
    }
  }
}

// A report that cannot be written completely is removed again and no success is announced. The
// file size limit makes the write fail with EFBIG; ignoring SIGXFSZ, which exec passes on, turns
// the signal that would kill the program into that error.
TEST(AnalyzeCommand, ReportThatCannotBeWrittenIsRemoved) {
  if (test::is_windows_build()) GTEST_SKIP() << "needs a POSIX file size limit";
  TempDir dir;
  const std::string out = dir.file("tsukuba.html");
  const std::string command = "trap '' XFSZ; ulimit -f 8; exec " + test::tool_path("re-vaz") + " analyze " +
                              test::data_path(kTsukuba) + " -o " + out + " --lang pt-BR";
  const CapturedRun run = test::run_captured("/bin/bash", {"-c", command});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "Error: " + kCannotFinishWriting.pt + "\n");
  EXPECT_TRUE(entries(dir).empty());

  // The same run without the limit succeeds, so the limit is what failed it.
  const CapturedRun unlimited = run_revaz(analyze_args(test::data_path(kTsukuba), out, "pt-BR"));
  EXPECT_EQ(unlimited.status, 0);
  EXPECT_GT(fs::file_size(out), 8u * 1024u);
}

}  // namespace
}  // namespace revaz::app
