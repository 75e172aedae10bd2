// The command line as a user meets it: the real program, its two streams and its exit status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/file.h"
#include "support/run_captured.h"
#include "support/tool_path.h"

namespace revaz::test {
namespace {

using Args = std::vector<std::string>;

// Every test here runs the built program as a separate process.
CapturedRun run_revaz(const Args& args) { return run_captured(tool_path("re-vaz"), args); }

// Each needle must appear, in this order.
void expect_in_order(const std::string& text, const std::vector<std::string>& needles) {
  // The search resumes after the previous match, so the needles must appear in order and cannot
  // overlap. It stops at the first missing needle to avoid a cascade of follow-on failures.
  size_t from = 0;
  for (const auto& needle : needles) {
    const size_t at = text.find(needle, from);
    EXPECT_NE(at, std::string::npos) << "missing (in order): " << needle << "\nin:\n" << text;
    if (at == std::string::npos) return;
    from = at + needle.size();
  }
}

// Checked in this order: the description, the usage line, the global options, then each subcommand
// followed by its description.
const std::vector<std::string> kTopLevelHelp = {
    "Graba telemetría de iRacing en .tlrc y analiza sesiones .ibt con reportes HTML locales",
    "Usage: re-vaz",
    "-h,--help",
    "-V,--version",
    "import-bests",
    "Importa mejores propios de los .ibt locales, recorriendo subcarpetas",
    "record",
    "Espera a iRacing y graba hasta Ctrl+C (un archivo por sesión)",
    "info",
    "Muestra duración, frames, sesiones y tamaño de una grabación",
    "ibt-lag",
    "[Interno] Mide la demora del .ibt que escribe iRacing y muestra temperaturas de superficie y presiones de "
    "los neumáticos",
    "anonymize",
    "Copia una grabación .tlrc con nombres, equipos e IDs ficticios, para compartirla o usarla de ejemplo",
    "analyze",
    "Analiza un .ibt y genera un reporte HTML local, sin conexión",
    "help",
};

struct HelpCase {
  Args args;
  std::vector<std::string> shows;
};

// Help and version, top-level or per command, print to stdout with status 0 and nothing on stderr.
// Each case checks only that its pieces appear in order.
TEST(Program, HelpAndVersionGoToStandardOutputWithStatusZero) {
  const HelpCase cases[] = {
      {{"--help"}, kTopLevelHelp},
      {{"-h"}, kTopLevelHelp},
      {{"help"}, kTopLevelHelp},
      {{"-V"}, {"re-vaz 0.20.0\n"}},
      {{"--version"}, {"re-vaz 0.20.0\n"}},
      {{"anonymize", "--help"},
       {"Copia una grabación .tlrc con nombres, equipos e IDs ficticios, para compartirla o usarla de ejemplo",
        "INPUT", "OUTPUT", "Archivo de salida (nuevo)"}},
      {{"help", "anonymize"},
       {"Copia una grabación .tlrc con nombres, equipos e IDs ficticios, para compartirla o usarla de ejemplo"}},
      {{"analyze", "-h"},
       {"Analiza un .ibt y genera un reporte HTML local, sin conexión", "FILE", "-o,--output OUTPUT",
        "Archivo HTML de salida (por defecto, junto al .ibt). Debe ser nuevo", "--lang LANG", "es,en,pt-BR", "=es",
        "Idioma del reporte"}},
      {{"record", "--help"},
       {"--out OUT=.", "Carpeta de salida (por ejemplo, una carpeta sincronizada con Google Drive)", "--hz HZ=60",
        "Frecuencia de muestreo (1–60 Hz)"}},
      {{"ibt-lag", "--help"},
       {"--dir DIR", "Carpeta de telemetría de iRacing (por defecto Documentos\\iRacing\\telemetry)",
        "--reiniciar-cada-vuelta", "[Experimental] Pide a iRacing"}},
      {{"import-bests", "--help"},
       {"FOLDER", "--data-dir DATA_DIR", "Directorio de datos de la app; por defecto %APPDATA%\\Talvori"}},
      {{"info", "--help"}, {"Muestra duración, frames, sesiones y tamaño de una grabación", "FILE"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const CapturedRun run = run_revaz(c.args);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    expect_in_order(run.out, c.shows);
  }
  // Unlike the containment checks above, the version output must match exactly.
  EXPECT_EQ(run_revaz({"-V"}).out, "re-vaz 0.20.0\n");
  // "help" and "help info" must print byte for byte the same text as the --help flags.
  EXPECT_EQ(run_revaz({"help"}).out, run_revaz({"--help"}).out);
  EXPECT_EQ(run_revaz({"help", "info"}).out, run_revaz({"info", "--help"}).out);
}

// With no arguments the program prints the same help text, but on stderr and with status 2.
TEST(Program, EmptyCommandLinePrintsTheHelpOnStandardErrorWithStatusTwo) {
  const CapturedRun run = run_revaz({});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  expect_in_order(run.err, kTopLevelHelp);
  EXPECT_EQ(run.err, run_revaz({"--help"}).out);
}

struct UsageCase {
  Args args;
  std::string usage;                  // the usage line names the command that was being parsed
  std::vector<std::string> detail;    // what the message must say
};

// Every usage error must give status 2, print nothing on stdout and start stderr with "error: ".
// Then must follow the detail, a blank line, the usage line of the command being parsed, and a
// pointer to --help, in that order.
TEST(Program, UsageErrorsGoToStandardErrorWithStatusTwo) {
  // The --hz cases reject signs, leading spaces, hex, exponents, fractions and the empty string.
  // 4294967297 is 2^32 + 1, a value beyond 32 bits. --lang is matched with case included.
  const UsageCase cases[] = {
      // Unknown subcommands, with a suggestion only when one is close.
      {{"bogus"}, "Usage: re-vaz [OPTIONS] SUBCOMMAND", {"'bogus'"}},
      {{"recrod"}, "Usage: re-vaz ", {"'recrod'", "similar subcommand", "'record'"}},
      {{"inf", "x.tlrc"}, "Usage: re-vaz ", {"'inf'", "'info'"}},
      {{"help", "bogus"}, "Usage: re-vaz ", {"'bogus'"}},
      // Unknown options and surplus or missing arguments.
      {{"--bogus"}, "Usage: re-vaz ", {"--bogus"}},
      {{"info", "--bogus", "a.tlrc"}, "Usage: re-vaz info", {"--bogus"}},
      {{"info", "a.tlrc", "b.tlrc"}, "Usage: re-vaz info", {"b.tlrc"}},
      {{"info"}, "Usage: re-vaz info [OPTIONS] FILE", {"FILE"}},
      {{"anonymize", "a.tlrc"}, "Usage: re-vaz anonymize [OPTIONS] INPUT OUTPUT", {"OUTPUT"}},
      {{"import-bests"}, "Usage: re-vaz import-bests", {"FOLDER"}},
      {{"analyze"}, "Usage: re-vaz analyze", {"FILE"}},
      {{"record", "-V"}, "Usage: re-vaz record", {"-V"}},
      // Options without their value.
      {{"record", "--hz"}, "Usage: re-vaz record", {"--hz"}},
      {{"record", "--out"}, "Usage: re-vaz record", {"--out"}},
      {{"analyze", "a.ibt", "-o"}, "Usage: re-vaz analyze", {"-o"}},
      // Empty paths.
      {{"info", ""}, "Usage: re-vaz info", {"FILE", "empty"}},
      {{"record", "--out", ""}, "Usage: re-vaz record", {"--out", "empty"}},
      {{"record", "--out="}, "Usage: re-vaz record", {"--out"}},
      {{"analyze", "a.ibt", "-o", ""}, "Usage: re-vaz analyze", {"empty"}},
      {{"anonymize", "a.tlrc", ""}, "Usage: re-vaz anonymize", {"OUTPUT", "empty"}},
      {{"import-bests", "f", "--data-dir", ""}, "Usage: re-vaz import-bests", {"--data-dir", "empty"}},
      {{"ibt-lag", "--dir="}, "Usage: re-vaz ibt-lag", {"--dir"}},
      // Arguments given twice.
      {{"record", "--out", "a", "--out", "b"}, "Usage: re-vaz record", {"--out"}},
      {{"record", "--hz", "5", "--hz=6"}, "Usage: re-vaz record", {"--hz"}},
      {{"analyze", "a.ibt", "-o", "x.html", "--output", "y.html"}, "Usage: re-vaz analyze", {"output"}},
      {{"analyze", "a.ibt", "--lang", "en", "--lang", "en"}, "Usage: re-vaz analyze", {"--lang"}},
      {{"ibt-lag", "--reiniciar-cada-vuelta", "--reiniciar-cada-vuelta"}, "Usage: re-vaz ibt-lag",
       {"--reiniciar-cada-vuelta"}},
      {{"ibt-lag", "--dir", "a", "--dir", "b"}, "Usage: re-vaz ibt-lag", {"--dir"}},
      // The flag takes no value: "=false" must not turn it off, nor any other value pass.
      {{"ibt-lag", "--reiniciar-cada-vuelta=false"}, "Usage: re-vaz ibt-lag", {"--reiniciar-cada-vuelta", "'false'"}},
      {{"ibt-lag", "--reiniciar-cada-vuelta=true"}, "Usage: re-vaz ibt-lag", {"--reiniciar-cada-vuelta", "'true'"}},
      {{"ibt-lag", "--dir", "d", "--reiniciar-cada-vuelta="}, "Usage: re-vaz ibt-lag", {"--reiniciar-cada-vuelta"}},
      {{"import-bests", "f", "--data-dir", "a", "--data-dir", "b"}, "Usage: re-vaz import-bests", {"--data-dir"}},
      // The sampling rate: whole decimal numbers from 1 to 60 only.
      {{"record", "--hz", "0"}, "Usage: re-vaz record", {"'0'", "1 to 60"}},
      {{"record", "--hz", "61"}, "Usage: re-vaz record", {"'61'", "1 to 60"}},
      {{"record", "--hz=-5"}, "Usage: re-vaz record", {"'-5'", "1 to 60"}},
      {{"record", "--hz", "-5"}, "Usage: re-vaz record", {"'-5'", "1 to 60"}},
      {{"record", "--hz", "12.5"}, "Usage: re-vaz record", {"'12.5'", "1 to 60"}},
      {{"record", "--hz", "+5"}, "Usage: re-vaz record", {"'+5'", "1 to 60"}},
      {{"record", "--hz", " 5"}, "Usage: re-vaz record", {"' 5'", "1 to 60"}},
      {{"record", "--hz", "0x10"}, "Usage: re-vaz record", {"'0x10'", "1 to 60"}},
      {{"record", "--hz", "1e1"}, "Usage: re-vaz record", {"'1e1'", "1 to 60"}},
      {{"record", "--hz", "4294967297"}, "Usage: re-vaz record", {"'4294967297'", "1 to 60"}},
      {{"record", "--hz", ""}, "Usage: re-vaz record", {"''", "1 to 60"}},
      // The report language: exactly one of three names, case included.
      {{"analyze", "a.ibt", "--lang", "PT-BR"}, "Usage: re-vaz analyze", {"PT-BR", "es,en,pt-BR"}},
      {{"analyze", "a.ibt", "--lang=ES"}, "Usage: re-vaz analyze", {"ES", "es,en,pt-BR"}},
      {{"analyze", "a.ibt", "--lang", "pt"}, "Usage: re-vaz analyze", {"pt", "es,en,pt-BR"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const CapturedRun run = run_revaz(c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    // rfind from position 0 tests only whether stderr starts with the prefix.
    EXPECT_EQ(run.err.rfind("error: ", 0), 0u) << run.err;
    std::vector<std::string> shows = c.detail;
    // The leading "\n\n" requires a blank line between the message and the usage line.
    shows.push_back("\n\n" + c.usage);
    shows.push_back("--help");
    expect_in_order(run.err, shows);
  }
  // No suggestion for a word unlike every subcommand.
  EXPECT_EQ(run_revaz({"bogus"}).err.find("similar"), std::string::npos);
}

// The expected text takes its cause from platform::File's own error for the same path, so the test
// does not depend on the system's wording. Its shape is "Error:", a blank line, "Caused by:", then
// the cause indented by four spaces.
TEST(Program, InfoOnAMissingFilePrintsTheErrorChainWithStatusOne) {
  const std::string path = std::string(REVAZ_BINARY_DIR) + "/no-such-recording.tlrc";
  // Opening the path first confirms the file is absent and yields the cause text the program
  // should print.
  auto opened = platform::File::open_read(path);
  ASSERT_FALSE(opened);
  const CapturedRun run = run_revaz({"info", path});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "Error: no pude abrir " + path + "\n\nCaused by:\n    " + opened.error().text() + "\n");
}

}  // namespace
}  // namespace revaz::test
