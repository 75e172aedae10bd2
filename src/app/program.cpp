/*
 * Runs the program behind main. parse_command_line yields one of two things. An exit (help,
 * version or usage error) has its texts and status passed straight through. A Cli has its command
 * dispatched by run_command to the matching command function. A failed command has its error
 * report printed on standard error and gives status 1.
 */
#include "app/program.h"

#include <type_traits>
#include <variant>

#include "app/analyze/analyze_command.h"
#include "app/anonymize/anonymize_command.h"
#include "app/command_line.h"
#include "app/console_text.h"
#include "app/error_report.h"
#include "app/ibt_lag/ibt_lag_command.h"
#include "app/import_bests/import_bests_command.h"
#include "app/info/info_command.h"
#include "app/record/record_command.h"

namespace revaz::app {

namespace {

constexpr int kFailureStatus = 1;

// Each if constexpr branch handles exactly one Commands alternative. The lambda returns only
// through these branches, so a new alternative needs its own branch here.
AppResult run_command(const Commands& command) {
  return std::visit(
      [](const auto& c) -> AppResult {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, Commands::ImportBests>) return run_import_bests(c.folder, c.data_dir);
        if constexpr (std::is_same_v<C, Commands::Record>) return run_record(c.out, c.hz);
        if constexpr (std::is_same_v<C, Commands::Info>) return run_info(c.file);
        if constexpr (std::is_same_v<C, Commands::IbtLag>) return run_ibt_lag(c.dir, c.restart_each_lap);
        if constexpr (std::is_same_v<C, Commands::Anonymize>) return run_anonymize(c.input, c.output);
        if constexpr (std::is_same_v<C, Commands::Analyze>) return run_analyze(c.file, c.output, c.lang);
      },
      command.value);
}

}  // namespace

int run_program(const std::vector<std::string>& args) {
  auto parsed = parse_command_line(args);
  if (const auto* exit = std::get_if<CommandLineExit>(&parsed)) {
    print_out(exit->out);
    print_err(exit->err);
    return exit->status;
  }
  // std::get cannot throw here, because the only other alternative has already returned above.
  AppResult result = run_command(std::get<Cli>(parsed).command);
  if (result) return 0;
  print_err(error_report(result.error()));
  return kFailureStatus;
}

}  // namespace revaz::app
