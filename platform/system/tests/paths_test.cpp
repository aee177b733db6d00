#include "platform/system/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(Paths, XdgVariablesWinOnlyWhenAbsolute) {
  ::setenv("HOME", "/home/u", 1);
  ::setenv("XDG_DATA_HOME", "/data", 1);
  ::setenv("XDG_CONFIG_HOME", "relative", 1);
  ::unsetenv("XDG_STATE_HOME");
  EXPECT_EQ(korvel::platform::app_data_dir(), std::filesystem::path("/data/柯維迅裁"));
  EXPECT_EQ(korvel::platform::app_config_dir(), std::filesystem::path("/home/u/.config/柯維迅裁"));
  EXPECT_EQ(korvel::platform::app_log_dir(), std::filesystem::path("/home/u/.local/state/柯維迅裁/Logs"));
}
