// The Tsukuba report as a browser shows it: headless Chromium renders it in every language at a
// desktop and a phone width, and must neither block anything under the page's Content Security
// Policy nor report an error on its console. The screenshots stay in the build folder
// (report-screenshots/) for a person to look at.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_captured.h"
#include "support/temp_dir.h"
#include "support/test_data.h"
#include "support/tool_path.h"
#include "support/windows_build.h"

namespace revaz::app {
namespace {

namespace fs = std::filesystem;

constexpr const char* kChromium = "/usr/bin/chromium";

struct Width {
  int width;
  int height;  // tall enough for the whole report at that width
};

constexpr Width kWidths[] = {{1280, 3200}, {375, 4200}};
const char* const kLangs[] = {"es", "en", "pt-BR"};

struct Render {
  std::string name;  // analyze-{lang}-{width}
  test::CapturedRun run;
  std::string screenshot;
};

// Chromium's stderr lines that say something is wrong with the page. The page runs no script, so
// every console line is the browser reporting a problem (the log does not show the level).
std::vector<std::string> page_problems(const std::string& err) {
  std::vector<std::string> problems;
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("Content Security Policy") != std::string::npos || line.find("INFO:CONSOLE") != std::string::npos) {
      problems.push_back(line);
    }
  }
  return problems;
}

uint32_t big_endian_u32(const std::vector<uint8_t>& bytes, size_t at) {
  return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
}

Render render(const std::string& name, const std::string& report, const Width& w) {
  test::TempDir home;
  test::TempDir profile;
  Render r{name, {}, (fs::path(REVAZ_BINARY_DIR) / "report-screenshots" / (name + ".png")).string()};
  r.run = test::run_captured(
      "/usr/bin/env",
      {"HOME=" + home.path().string(), "timeout", "60", kChromium, "--headless", "--no-sandbox", "--disable-gpu",
       "--disable-quic", "--no-first-run", "--disable-background-networking", "--disable-component-update",
       "--disable-sync", "--user-data-dir=" + profile.path().string(), "--enable-logging=stderr", "--v=0",
       "--screenshot=" + r.screenshot, "--window-size=" + std::to_string(w.width) + "," + std::to_string(w.height),
       "file://" + report});
  return r;
}

TEST(ReportBrowser, TsukubaReportRendersCleanlyInEveryLanguageAndWidth) {
  if (test::is_windows_build()) GTEST_SKIP() << "renders with the Linux Chromium";
  if (!fs::exists(kChromium)) GTEST_SKIP() << kChromium << " is not installed (scripts/setup.sh installs it)";

  const fs::path folder = fs::path(REVAZ_BINARY_DIR) / "report-screenshots";
  fs::create_directories(folder);
  std::vector<std::future<Render>> renders;
  for (const char* lang : kLangs) {
    const std::string report = fs::absolute(folder / ("analyze-" + std::string(lang) + ".html")).string();
    fs::remove(report);  // the command never replaces a file
    const test::CapturedRun made = test::run_captured(
        test::tool_path("re-vaz"),
        {"analyze", test::data_path("tsukuba-formulavee-2laps.ibt"), "-o", report, "--lang", lang});
    ASSERT_EQ(made.status, 0) << made.err;
    for (const Width& w : kWidths) {
      const std::string name = "analyze-" + std::string(lang) + "-" + std::to_string(w.width);
      fs::remove(folder / (name + ".png"));
      renders.push_back(std::async(std::launch::async, render, name, report, w));
    }
  }

  size_t i = 0;
  for (auto& pending : renders) {
    const Render r = pending.get();
    const Width& w = kWidths[i++ % std::size(kWidths)];
    SCOPED_TRACE(r.name);
    EXPECT_EQ(r.run.status, 0) << r.run.err;
    EXPECT_EQ(page_problems(r.run.err), std::vector<std::string>{});
    ASSERT_TRUE(fs::exists(r.screenshot));
    const std::vector<uint8_t> png = test::read_file(r.screenshot);
    ASSERT_GE(png.size(), 24u) << "empty screenshot";
    EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
    EXPECT_EQ(big_endian_u32(png, 16), uint32_t(w.width));
    EXPECT_EQ(big_endian_u32(png, 20), uint32_t(w.height));
  }
}

}  // namespace
}  // namespace revaz::app
