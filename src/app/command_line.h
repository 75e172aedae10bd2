// The command line of re-vaz: what the user asked for, or the text and exit status that answer
// a request for help or version or a usage error.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/lang.h"

namespace revaz::app {

// One variant per subcommand, in the order the help lists them. Paths are kept exactly as
// typed (never empty; not necessarily valid UTF-8).
struct Commands {
  struct ImportBests {
    std::string folder;
    std::optional<std::string> data_dir;
  };
  struct Record {
    std::string out;  // "." unless given
    uint32_t hz = 60; // 1 to 60
  };
  struct Info {
    std::string file;
  };
  struct IbtLag {
    std::optional<std::string> dir;
    bool restart_each_lap = false;
  };
  struct Anonymize {
    std::string input;
    std::string output;
  };
  struct Analyze {
    std::string file;
    std::optional<std::string> output;
    Lang lang = Lang::Es;
  };

  std::variant<ImportBests, Record, Info, IbtLag, Anonymize, Analyze> value;
};

struct Cli {
  Commands command;
};

// The process ends without running a subcommand: help or version (status 0), a usage error or
// an empty command line (status 2). Exactly what to print on each stream.
struct CommandLineExit {
  int status = 0;
  std::string out;  // standard output
  std::string err;  // standard error
};

// Parses the arguments (program name first, UTF-8 where the system allows) against the
// command definition.
std::variant<Cli, CommandLineExit> parse_command_line(const std::vector<std::string>& args);

}  // namespace revaz::app
