/*
 * Runs capture_permitted over a table of page addresses and audio and picture flags, and prints
 * the inputs of a row whose answer differs.
 */
#include "platform/shell/web_view_policy.h"

#include <gtest/gtest.h>

namespace korvel::platform {
namespace {

TEST(WebViewPolicy, OnlyTheProgramsOwnPageMayCaptureAndOnlySound) {
  constexpr std::string_view origin = "korvel://app";
  struct Case {
    std::string_view page;
    bool audio;
    bool picture;
    bool granted;
  };
  const Case cases[] = {
      {"korvel://app/editor", true, false, true},   {"korvel://app", true, false, true},
      {"korvel://app/editor", true, true, false},   {"korvel://app/editor", false, true, false},
      {"korvel://app/editor", false, false, false}, {"korvel://apple/editor", true, false, false},
      {"https://example.com/", true, false, false}, {"", true, false, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(capture_permitted(c.page, origin, c.audio, c.picture), c.granted)
        << c.page << " audio " << c.audio << " picture " << c.picture;
}

}  // namespace
}  // namespace korvel::platform
