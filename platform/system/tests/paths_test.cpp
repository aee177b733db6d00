/*
 * Checks how the application's folders and the user's own folders follow from environment
 * variables and the user-dirs file. The tests change the environment of the whole process and do
 * not restore it, so a test has to set the variables it depends on.
 */
#include "platform/system/paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>

TEST(Paths, XdgVariablesWinOnlyWhenAbsolute) {
  ::setenv("HOME", "/home/u", 1);
  ::setenv("XDG_DATA_HOME", "/data", 1);
  ::setenv("XDG_CONFIG_HOME", "relative", 1);
  ::unsetenv("XDG_STATE_HOME");
  // The absolute data folder is taken as it is. The relative config value is ignored like an unset
  // one, so config and state fall back to their places under HOME.
  EXPECT_EQ(korvel::platform::app_data_dir(), std::filesystem::path("/data/柯維迅裁"));
  EXPECT_EQ(korvel::platform::app_config_dir(), std::filesystem::path("/home/u/.config/柯維迅裁"));
  EXPECT_EQ(korvel::platform::app_log_dir(), std::filesystem::path("/home/u/.local/state/柯維迅裁/Logs"));
}

// The desktop and videos folders come from the user-dirs file, as the user's desktop session names them.
TEST(Paths, UserFoldersFollowTheUserDirsFile) {
  char pattern[] = "/tmp/korvel-userdirs-XXXXXX";
  const std::filesystem::path base = ::mkdtemp(pattern);
  ::setenv("HOME", "/home/u", 1);
  ::setenv("XDG_CONFIG_HOME", base.c_str(), 1);
  // Has to run before the file is written below.
  EXPECT_EQ(korvel::platform::user_dir("DESKTOP"), std::nullopt) << "no user-dirs file";
  // The lines vary on purpose: one ends in CR LF and one is indented, and both must still be read.
  std::ofstream(base / "user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                         << "XDG_DESKTOP_DIR=\"$HOME/桌面\"\n"
                                         << "XDG_DOWNLOAD_DIR=\"/srv/下載\"\r\n"
                                         << "XDG_VIDEOS_DIR=\"$HOME/\"\n"
                                         << "XDG_MUSIC_DIR=\"music\"\n"
                                         << "  XDG_PICTURES_DIR=\"$HOME/Pictures/../Photos\"\n";
  struct Case {
    const char* kind;
    std::optional<std::filesystem::path> want;
  };
  // Paths compare by their text, so PICTURES shows that ".." is resolved:
  // "/home/u/Pictures/../Photos" becomes "/home/u/Photos". TEMPLATES has no line in the file.
  for (const Case& c : {
           Case{"DESKTOP", "/home/u/桌面"},
           Case{"DOWNLOAD", "/srv/下載"},
           Case{"VIDEOS", std::nullopt},  // the home folder itself: no such folder
           Case{"MUSIC", std::nullopt},   // neither $HOME nor absolute
           Case{"PICTURES", "/home/u/Photos"},
           Case{"TEMPLATES", std::nullopt},
       }) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(korvel::platform::user_dir(c.kind), c.want);
  }
  std::filesystem::remove_all(base);
}
