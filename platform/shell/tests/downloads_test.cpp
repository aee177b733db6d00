/*
 * Table test for proposed_download_path: whatever name is suggested, the proposed path stays
 * directly inside the given folder.
 */
#include "platform/shell/downloads.h"

#include <gtest/gtest.h>

namespace korvel::platform {
namespace {

TEST(Downloads, TheSaveDialogProposesTheSuggestedNameInTheFolder) {
  struct Case {
    std::string_view suggested;
    std::filesystem::path want;
  };
  // Only the last path component survives, so "../../etc/passwd" becomes "passwd"; where it is
  // missing or is "..", the name falls back to "download".
  const Case cases[] = {
      {"a-b-c.textstyle.json", "/home/u/Downloads/a-b-c.textstyle.json"},
      {"../../etc/passwd", "/home/u/Downloads/passwd"},
      {"/tmp/x.json", "/home/u/Downloads/x.json"},
      {"folder/", "/home/u/Downloads/download"},
      {"..", "/home/u/Downloads/download"},
      {"", "/home/u/Downloads/download"},
      {"樣式 一.json", "/home/u/Downloads/樣式 一.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.suggested));
    EXPECT_EQ(proposed_download_path("/home/u/Downloads", c.suggested), c.want);
  }
}

}  // namespace
}  // namespace korvel::platform
