// Command lines the parser accepts, and the values the commands then receive.
#include "app/command_line.h"

#include <gtest/gtest.h>

namespace revaz::app {
namespace {

using Args = std::vector<std::string>;

// Runs the parser on a whole argument list and returns its subcommand. A CommandLineExit counts as
// a rejection and is reported with the text the parser would print on its output and error
// streams. A default Commands is then returned so the calling test keeps going.
Commands parse_ok(Args args) {
  // The program name comes first, as in argv, so each case lists only the words after it.
  args.insert(args.begin(), "re-vaz");
  auto parsed = parse_command_line(args);
  if (const auto* exit = std::get_if<CommandLineExit>(&parsed)) {
    ADD_FAILURE() << "rejected: " << testing::PrintToString(args) << "\n" << exit->out << exit->err;
    return {};
  }
  return std::get<Cli>(parsed).command;
}

// SCOPED_TRACE tags every failure inside with the arguments. When the variant holds another
// subcommand, the failure is recorded and a default T is returned, so the field checks that follow
// compare against default values.
template <class T>
T parse_as(const Args& args) {
  SCOPED_TRACE(testing::PrintToString(args));
  Commands command = parse_ok(args);
  const T* value = std::get_if<T>(&command.value);
  if (value == nullptr) {
    ADD_FAILURE() << "wrong subcommand for " << testing::PrintToString(args);
    return {};
  }
  return *value;
}

TEST(CommandLine, RecordDefaultsAndRates) {
  struct Case {
    Args args;
    std::string out;
    uint32_t hz;
  };
  // Without options, --out is "." and --hz is 60. Both the separate and the "=" spellings are
  // accepted, "007" reads as 7, and folders with backslashes or a space come through unchanged.
  const Case cases[] = {
      {{"record"}, ".", 60},
      {{"record", "--hz", "1"}, ".", 1},
      {{"record", "--hz=60"}, ".", 60},
      {{"record", "--hz", "007"}, ".", 7},
      {{"record", "--out", "D:\\Drive\\tlrc", "--hz", "30"}, "D:\\Drive\\tlrc", 30},
      {{"record", "--out=sub dir"}, "sub dir", 60},
  };
  for (const auto& c : cases) {
    const auto record = parse_as<Commands::Record>(c.args);
    EXPECT_EQ(record.out, c.out);
    EXPECT_EQ(record.hz, c.hz);
  }
}

TEST(CommandLine, AnalyzeOutputAndLanguage) {
  struct Case {
    Args args;
    std::optional<std::string> output;
    Lang lang;
  };
  // Without --lang the language is Spanish, and output stays empty unless given. -o takes its
  // value as a separate word, after "=", or glued on as in "-or.html", and options may come before
  // the input file.
  const Case cases[] = {
      {{"analyze", "a.ibt"}, std::nullopt, Lang::Es},
      {{"analyze", "a.ibt", "--lang", "es"}, std::nullopt, Lang::Es},
      {{"analyze", "a.ibt", "--lang", "en"}, std::nullopt, Lang::En},
      {{"analyze", "a.ibt", "--lang=pt-BR"}, std::nullopt, Lang::PtBr},
      {{"analyze", "a.ibt", "-o", "r.html"}, "r.html", Lang::Es},
      {{"analyze", "a.ibt", "--output", "r.html"}, "r.html", Lang::Es},
      {{"analyze", "a.ibt", "--output=r.html"}, "r.html", Lang::Es},
      {{"analyze", "a.ibt", "-o=r.html"}, "r.html", Lang::Es},
      {{"analyze", "a.ibt", "-or.html"}, "r.html", Lang::Es},
      {{"analyze", "-o", "r.html", "--lang", "en", "a.ibt"}, "r.html", Lang::En},
  };
  for (const auto& c : cases) {
    const auto analyze = parse_as<Commands::Analyze>(c.args);
    EXPECT_EQ(analyze.file, "a.ibt");
    EXPECT_EQ(analyze.output, c.output);
    EXPECT_EQ(analyze.lang, c.lang);
  }
  // The numeric value of PtBr is pinned too, so reordering the Lang enumerators makes this fail.
  EXPECT_EQ(static_cast<int>(Lang::PtBr), 2);
}

TEST(CommandLine, OptionalPathsAndTheFlag) {
  // With no options the folder stays empty and the flag is off; the flag and --dir may come in
  // either order.
  auto lag = parse_as<Commands::IbtLag>({"ibt-lag"});
  EXPECT_EQ(lag.dir, std::nullopt);
  EXPECT_FALSE(lag.restart_each_lap);
  lag = parse_as<Commands::IbtLag>({"ibt-lag", "--reiniciar-cada-vuelta", "--dir", "T"});
  EXPECT_EQ(lag.dir, "T");
  EXPECT_TRUE(lag.restart_each_lap);

  // The folder is positional; --data-dir is optional and may come before it.
  auto import = parse_as<Commands::ImportBests>({"import-bests", "folder"});
  EXPECT_EQ(import.folder, "folder");
  EXPECT_EQ(import.data_dir, std::nullopt);
  import = parse_as<Commands::ImportBests>({"import-bests", "--data-dir", "data", "folder"});
  EXPECT_EQ(import.folder, "folder");
  EXPECT_EQ(import.data_dir, "data");
}

TEST(CommandLine, PositionalPathsAreTakenAsTyped) {
  const auto anonymize = parse_as<Commands::Anonymize>({"anonymize", "in.tlrc", "out.tlrc"});
  EXPECT_EQ(anonymize.input, "in.tlrc");
  EXPECT_EQ(anonymize.output, "out.tlrc");
  // A file named like a subcommand or an option is still a file.
  EXPECT_EQ(parse_as<Commands::Info>({"info", "record"}).file, "record");
  // "--" ends the options, so a name starting with a dash is taken as the file.
  EXPECT_EQ(parse_as<Commands::Info>({"info", "--", "-rare.tlrc"}).file, "-rare.tlrc");
  // Paths need not be valid UTF-8.
  EXPECT_EQ(parse_as<Commands::Info>({"info", "caf\xE9.tlrc"}).file, "caf\xE9.tlrc");
  // Non-ASCII letters and spaces in a name are kept byte for byte.
  EXPECT_EQ(parse_as<Commands::Info>({"info", "Nürburgring 24h.tlrc"}).file, "Nürburgring 24h.tlrc");
}

}  // namespace
}  // namespace revaz::app
