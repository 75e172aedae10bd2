// The command definition and its parse, on CLI11. Everything that knows about CLI11 stays in
// this file; the rest of the program sees Cli, or the text and status of an early exit.
#include "app/command_line.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <string_view>

namespace revaz::app {

namespace {

constexpr const char* kProgramName = "re-vaz";
constexpr const char* kVersionLine = "re-vaz 0.20.0";
constexpr const char* kDescription =
    "Graba telemetría de iRacing en .tlrc y analiza sesiones .ibt con reportes HTML locales";

// Every usage error ends with this status; help and version end with 0.
constexpr int kUsageStatus = 2;

constexpr const char* kRestartFlag = "--reiniciar-cada-vuelta";

constexpr uint32_t kMinHz = 1;
constexpr uint32_t kMaxHz = 60;

// The raw values as the parser fills them; turned into Cli once the parse succeeded.
struct Values {
  std::string import_folder;
  std::string import_data_dir;
  std::string record_out = ".";
  std::string record_hz = "60";
  std::string info_file;
  std::string lag_dir;
  bool lag_restart_each_lap = false;
  std::string anonymize_input;
  std::string anonymize_output;
  std::string analyze_file;
  std::string analyze_output;
  std::string analyze_lang = "es";
  std::string help_topic;
};

struct Definition {
  CLI::App app{kDescription, kProgramName};
  Values values;
  CLI::App* import_bests = nullptr;
  CLI::App* record = nullptr;
  CLI::App* info = nullptr;
  CLI::App* ibt_lag = nullptr;
  CLI::App* anonymize = nullptr;
  CLI::App* analyze = nullptr;
  CLI::App* help = nullptr;
  CLI::Option* import_data_dir = nullptr;
  CLI::Option* lag_dir = nullptr;
  CLI::Option* analyze_output = nullptr;
};

// Strictly decimal digits (no sign, blank, fraction or exponent), then the range.
std::optional<uint32_t> parse_hz(std::string_view text) {
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  uint32_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < kMinHz || value > kMaxHz) return std::nullopt;
  return value;
}

const CLI::Validator& non_empty_path() {
  static const CLI::Validator validator(
      [](std::string& value) { return value.empty() ? std::string("the path must not be empty") : std::string(); },
      "");
  return validator;
}

const CLI::Validator& hz_value() {
  static const CLI::Validator validator(
      [](std::string& value) {
        if (parse_hz(value)) return std::string();
        return "'" + value + "' is not a whole number from 1 to 60";
      },
      "");
  return validator;
}

// A path option or positional: one value, refused when empty or given twice.
CLI::Option* path_argument(CLI::App& command, const std::string& name, std::string& target,
                           const std::string& help, const std::string& value_name) {
  CLI::Option* option = command.add_option(name, target, help);
  option->type_name(value_name)->check(non_empty_path())->multi_option_policy(CLI::MultiOptionPolicy::Throw);
  return option;
}

CLI::Option* positional_path(CLI::App& command, const std::string& name, std::string& target,
                             const std::string& help = "") {
  // The name already shows in the help; no type name beside it.
  return path_argument(command, name, target, help, "")->required();
}

void define(Definition& d) {
  CLI::App& app = d.app;
  Values& v = d.values;
  app.set_version_flag("-V,--version", kVersionLine);
  app.require_subcommand(1);

  d.import_bests = app.add_subcommand(
      "import-bests", "Importa mejores propios de los .ibt locales, recorriendo subcarpetas");
  positional_path(*d.import_bests, "FOLDER", v.import_folder);
  d.import_data_dir = path_argument(*d.import_bests, "--data-dir", v.import_data_dir,
                                    "Directorio de datos de la app; por defecto %APPDATA%\\Talvori", "DATA_DIR");

  d.record = app.add_subcommand("record", "Espera a iRacing y graba hasta Ctrl+C (un archivo por sesión)");
  path_argument(*d.record, "--out", v.record_out,
                "Carpeta de salida (por ejemplo, una carpeta sincronizada con Google Drive)", "OUT")
      ->capture_default_str();
  d.record->add_option("--hz", v.record_hz, "Frecuencia de muestreo (1–60 Hz)")
      ->type_name("HZ")
      ->check(hz_value())
      ->multi_option_policy(CLI::MultiOptionPolicy::Throw)
      ->capture_default_str();

  d.info = app.add_subcommand("info", "Muestra duración, frames, sesiones y tamaño de una grabación");
  positional_path(*d.info, "FILE", v.info_file);

  d.ibt_lag = app.add_subcommand(
      "ibt-lag",
      "[Interno] Mide la demora del .ibt que escribe iRacing y muestra temperaturas de superficie y presiones de "
      "los neumáticos");
  d.lag_dir = path_argument(*d.ibt_lag, "--dir", v.lag_dir,
                            "Carpeta de telemetría de iRacing (por defecto Documentos\\iRacing\\telemetry)", "DIR");
  d.ibt_lag
      ->add_flag(kRestartFlag, v.lag_restart_each_lap,
                 "[Experimental] Pide a iRacing, con el comando oficial del SDK, cerrar el .ibt al terminar cada "
                 "vuelta para poder leerlo. Escribe en el sim")
      ->multi_option_policy(CLI::MultiOptionPolicy::Throw);

  d.anonymize = app.add_subcommand(
      "anonymize",
      "Copia una grabación .tlrc con nombres, equipos e IDs ficticios, para compartirla o usarla de ejemplo");
  positional_path(*d.anonymize, "INPUT", v.anonymize_input);
  positional_path(*d.anonymize, "OUTPUT", v.anonymize_output, "Archivo de salida (nuevo)");

  d.analyze = app.add_subcommand("analyze", "Analiza un .ibt y genera un reporte HTML local, sin conexión");
  positional_path(*d.analyze, "FILE", v.analyze_file);
  d.analyze_output = path_argument(*d.analyze, "-o,--output", v.analyze_output,
                                   "Archivo HTML de salida (por defecto, junto al .ibt). Debe ser nuevo", "OUTPUT");
  d.analyze->add_option("--lang", v.analyze_lang, "Idioma del reporte")
      ->type_name("LANG")
      ->check(CLI::IsMember({"es", "en", "pt-BR"}))
      ->multi_option_policy(CLI::MultiOptionPolicy::Throw)
      ->capture_default_str();

  d.help = app.add_subcommand("help", "Print this help message or the help of the given subcommand");
  d.help->add_option("COMMAND", v.help_topic)->type_name("");
}

std::vector<CLI::App*> named_subcommands(const Definition& d) {
  return {d.import_bests, d.record, d.info, d.ibt_lag, d.anonymize, d.analyze, d.help};
}

CLI::App* find_subcommand(const Definition& d, std::string_view name) {
  for (CLI::App* command : named_subcommands(d)) {
    if (command->get_name() == name) return command;
  }
  return nullptr;
}

size_t edit_distance(std::string_view a, std::string_view b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// The subcommand a mistyped word most likely meant: a close spelling, or a name the word begins.
std::optional<std::string> similar_subcommand(const Definition& d, std::string_view word) {
  std::optional<std::string> best;
  size_t best_distance = 0;
  for (CLI::App* command : named_subcommands(d)) {
    const std::string& name = command->get_name();
    const size_t allowed = std::max<size_t>(1, name.size() / 3);
    size_t distance = edit_distance(word, name);
    if (word.size() >= 3 && name.starts_with(word)) distance = std::min(distance, allowed);
    if (distance <= allowed && (!best || distance < best_distance)) {
      best = name;
      best_distance = distance;
    }
  }
  return best;
}

// "re-vaz" or "re-vaz info": the command as the usage line and the help hint name it.
std::string command_path(const Definition& d, const CLI::App& command) {
  std::string path = kProgramName;
  if (&command != &d.app) {
    path += ' ';
    path += command.get_name();
  }
  return path;
}

// Straight from the formatter: CLI11's own help() shows the help of a parsed subcommand instead,
// which would be the help subcommand's own.
std::string help_text(const Definition& d, const CLI::App& command) {
  return command.get_formatter()->make_help(&command, command_path(d, command), CLI::AppFormatMode::Normal);
}

CommandLineExit usage_error(const Definition& d, const CLI::App& command, const std::string& message) {
  const std::string path = command_path(d, command);
  CommandLineExit exit{kUsageStatus, {}, {}};
  exit.err = "error: ";
  exit.err += message;
  exit.err += "\n\n";
  exit.err += CLI::Formatter().make_usage(&command, path);
  exit.err += "\nFor more information, try '";
  exit.err += path;
  exit.err += " --help'.\n";
  return exit;
}

CommandLineExit unknown_subcommand(const Definition& d, const std::string& word) {
  std::string message = "unrecognized subcommand '" + word + "'";
  if (auto similar = similar_subcommand(d, word)) {
    message += "\n\n  tip: a similar subcommand exists: '";
    message += *similar;
    message += "'";
  }
  return usage_error(d, d.app, message);
}

// The top level takes only help and version, so its first bare word names the subcommand: a word
// that names none is reported as a mistyped subcommand (not as a surplus argument), and any other
// option before it as unexpected (not as a missing subcommand).
std::optional<CommandLineExit> top_level_error(const Definition& d, const std::vector<std::string>& args) {
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (word == "--") return std::nullopt;
    if (word.size() > 1 && word[0] == '-') {
      if (word == "-h" || word == "--help" || word == "-V" || word == "--version") continue;
      return usage_error(d, d.app, "The following argument was not expected: " + word);
    }
    if (find_subcommand(d, word) == nullptr) return unknown_subcommand(d, word);
    return std::nullopt;
  }
  return std::nullopt;
}

// CLI11 would take "-o=FILE" as the value "=FILE"; like the long form, the equals sign only
// separates the option from its value.
std::vector<std::string> split_short_option_equals(const std::vector<std::string>& args) {
  std::vector<std::string> out;
  out.reserve(args.size() + 1);
  bool options_ended = false;
  for (const std::string& arg : args) {
    if (arg == "--") options_ended = true;
    if (!options_ended && arg.starts_with("-o=")) {
      out.emplace_back("-o");
      out.emplace_back(arg.substr(3));
    } else {
      out.push_back(arg);
    }
  }
  return out;
}

// CLI11 reads "--flag=false" as the flag set to false; a flag takes no value at all, so any
// "=..." after it is refused. ibt-lag takes no bare words, so nothing after "--" can be meant.
std::optional<CommandLineExit> flag_with_value(const Definition& d, const std::vector<std::string>& args) {
  if (!d.ibt_lag->parsed()) return std::nullopt;
  const std::string prefix = std::string(kRestartFlag) + "=";
  for (const std::string& arg : args) {
    if (!arg.starts_with(prefix)) continue;
    std::string message = kRestartFlag;
    message += ": a flag takes no value, got '";
    message += arg.substr(prefix.size());
    message += "'";
    return usage_error(d, *d.ibt_lag, message);
  }
  return std::nullopt;
}

const CLI::App& deepest_parsed(const Definition& d) {
  const CLI::App* command = &d.app;
  while (!command->get_subcommands().empty()) command = command->get_subcommands().front();
  return *command;
}

std::optional<std::string> value_if_given(const CLI::Option* option, const std::string& value) {
  if (option->count() == 0) return std::nullopt;
  return value;
}

Lang lang_named(const std::string& name) {
  if (name == "en") return Lang::En;
  if (name == "pt-BR") return Lang::PtBr;
  return Lang::Es;
}

std::variant<Cli, CommandLineExit> to_cli(const Definition& d) {
  const Values& v = d.values;
  if (d.import_bests->parsed()) {
    return Cli{{Commands::ImportBests{v.import_folder, value_if_given(d.import_data_dir, v.import_data_dir)}}};
  }
  if (d.record->parsed()) return Cli{{Commands::Record{v.record_out, parse_hz(v.record_hz).value_or(kMaxHz)}}};
  if (d.info->parsed()) return Cli{{Commands::Info{v.info_file}}};
  if (d.ibt_lag->parsed()) {
    return Cli{{Commands::IbtLag{value_if_given(d.lag_dir, v.lag_dir), v.lag_restart_each_lap}}};
  }
  if (d.anonymize->parsed()) return Cli{{Commands::Anonymize{v.anonymize_input, v.anonymize_output}}};
  if (d.analyze->parsed()) {
    return Cli{{Commands::Analyze{v.analyze_file, value_if_given(d.analyze_output, v.analyze_output),
                                  lang_named(v.analyze_lang)}}};
  }
  // The help subcommand.
  if (v.help_topic.empty()) return CommandLineExit{0, help_text(d, d.app), {}};
  const CLI::App* topic = find_subcommand(d, v.help_topic);
  if (topic == nullptr) return unknown_subcommand(d, v.help_topic);
  return CommandLineExit{0, help_text(d, *topic), {}};
}

}  // namespace

std::variant<Cli, CommandLineExit> parse_command_line(const std::vector<std::string>& args) {
  Definition d;
  define(d);

  if (args.size() <= 1) return CommandLineExit{kUsageStatus, {}, help_text(d, d.app)};
  if (auto error = top_level_error(d, args)) return *error;

  // CLI11 takes the arguments last first, without the program name.
  const std::vector<std::string> split = split_short_option_equals(args);
  std::vector<std::string> reversed(split.rbegin(), split.rend() - 1);
  try {
    d.app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    return CommandLineExit{0, help_text(d, deepest_parsed(d)), {}};
  } catch (const CLI::CallForVersion& version) {
    return CommandLineExit{0, std::string(version.what()) + "\n", {}};
  } catch (const CLI::ParseError& error) {
    return usage_error(d, deepest_parsed(d), error.what());
  }
  if (auto error = flag_with_value(d, args)) return *error;
  return to_cli(d);
}

}  // namespace revaz::app
