#include "platform/ctrl_c.h"

#include <gtest/gtest.h>

#include <csignal>
#include <optional>

#include "support/windows_build.h"

namespace revaz::platform {
namespace {

TEST(CtrlCWatch, SetsTheFlagInsteadOfEndingAndGivesTheSignalBack) {
  if (test::is_windows_build()) {
    GTEST_SKIP() << "Windows delivers Ctrl+C as a console event, which a program cannot send itself under Wine";
  }
  std::signal(SIGINT, SIG_IGN);  // what Ctrl+C did before: to be restored
  {
    auto watch = CtrlCWatch::install();
    ASSERT_TRUE(watch) << watch.error().text();
    auto flag = watch->flag();
    EXPECT_FALSE(flag->load());
    std::raise(SIGINT);  // the process goes on
    EXPECT_TRUE(flag->load());
    std::raise(SIGINT);
    EXPECT_TRUE(flag->load());
  }
  EXPECT_EQ(std::signal(SIGINT, SIG_DFL), SIG_IGN);

  // A new watch starts cleared; a flag handed out earlier reads the same state.
  auto again = CtrlCWatch::install();
  ASSERT_TRUE(again);
  EXPECT_FALSE(again->flag()->load());
}

TEST(CtrlCWatch, InstallsAndStartsCleared) {
  std::optional<std::shared_ptr<std::atomic<bool>>> flag;
  {
    auto watch = CtrlCWatch::install();
    ASSERT_TRUE(watch) << watch.error().text();
    flag = watch->flag();
    EXPECT_FALSE((*flag)->load());
  }
  // The flag outlives the watch: a handler that runs late still finds it.
  (*flag)->store(true);
  EXPECT_TRUE((*flag)->load());
}

}  // namespace
}  // namespace revaz::platform
