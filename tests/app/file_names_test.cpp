// Extensions of the analyze command's input and output names.
#include "app/file_names.h"

#include <gtest/gtest.h>

#include <string>

namespace revaz::app {
namespace {

TEST(FileNames, ExtensionIsAfterTheLastDotOfTheName) {
  struct Case {
    const char* path;
    const char* extension;
    bool ibt;
  };
  // The extension is what follows the last dot of the last path part, with both "/" and "\" as
  // separators. A name with no dot, only a leading dot, or a dot at its end has none.
  // has_extension compares the whole extension regardless of case, so "ibtx" is not "ibt".
  const Case cases[] = {
      {"session.ibt", "ibt", true},
      {"session.IBT", "IBT", true},  // case ignored
      {"C:\\x\\a.iBt", "iBt", true},
      {"session.ibt.bak", "bak", false},
      {"session", "", false},
      {".ibt", "", false},  // a name that only begins with a dot has none
      {"/tmp/.ibt", "", false},
      {"C:\\x\\.ibt", "", false},
      {"dir/.hidden.ibt", "ibt", true},
      {"dir.v2/file", "", false},  // the dot belongs to a folder
      {"dir.v2\\file", "", false},
      {"session.", "", false},
      {"session.ibtx", "ibtx", false},
      {"", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(extension_of(c.path), c.extension);
    EXPECT_EQ(has_extension(c.path, "ibt"), c.ibt);
  }
}

TEST(FileNames, OutputMustEndInHtml) {
  struct Case {
    const char* path;
    bool html;
  };
  // Only "html" counts, in any case. ".htm" does not, nor ".txt" after ".html", nor a name that is
  // only ".html".
  const Case cases[] = {
      {"report.html", true}, {"report.HTML", true}, {"dir/report.Html", true}, {"report.HTM", false},
      {"report.htm", false}, {"report.txt", false}, {"report.htmlx", false},   {"report.html.txt", false},
      {".html", false},      {"report", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(has_extension(c.path, "html"), c.html);
  }
}

TEST(FileNames, WithExtensionKeepsTheFolderAndTheStem) {
  struct Case {
    const char* path;
    const char* result;
  };
  // An existing extension is replaced and a missing one is added. So ".ibt", which has none,
  // becomes ".ibt.html", and a dot in a folder name is left alone.
  const Case cases[] = {
      {"C:\\x\\a.ibt", "C:\\x\\a.html"},
      {"/data/session.IBT", "/data/session.html"},
      {"a.b.ibt", "a.b.html"},
      {"session", "session.html"},
      {".ibt", ".ibt.html"},
      {"dir.v2/file", "dir.v2/file.html"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(with_extension(c.path, "html"), c.result);
  }
}

}  // namespace
}  // namespace revaz::app
