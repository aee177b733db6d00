#include "platform/shell/modifier_keys.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <vector>

// Last: the X headers define macros (None, Bool, Status) that clash with names above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

namespace korvel::platform {
namespace {

// Presses (or releases) the keys on the real keyboard, as a user would.
void set_keys(Display* display, const std::vector<KeySym>& keys, bool down) {
  for (KeySym key : keys) XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), down ? True : False, CurrentTime);
  XFlush(display);
}

// Lets the toolkit take in the keyboard state the server reports, until `want` shows or a second passes.
std::int32_t wait_for_keys(std::int32_t want) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  std::int32_t keys = current_modifier_keys();
  while (keys != want && std::chrono::steady_clock::now() < until) {
    while (gtk_events_pending()) gtk_main_iteration();
    keys = current_modifier_keys();
  }
  return keys;
}

TEST(ModifierKeysTest, HeldKeysAreReadFromTheKeyboardState) {
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "needs a display";
  GdkDisplay* gdk_display = gdk_display_get_default();
  ASSERT_TRUE(GDK_IS_X11_DISPLAY(gdk_display));
  Display* display = GDK_DISPLAY_XDISPLAY(gdk_display);
  ASSERT_EQ(wait_for_keys(0), 0);

  struct Case {
    const char* name;
    std::vector<KeySym> keys;
    std::int32_t want;
  };
  const Case cases[] = {
      {"ctrl and alt", {XK_Control_L, XK_Alt_L}, kModifierCtrl | kModifierAlt},
      {"shift", {XK_Shift_L}, kModifierShift},
      {"right ctrl and shift", {XK_Control_R, XK_Shift_R}, kModifierCtrl | kModifierShift},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_keys(display, c.keys, true);
    EXPECT_EQ(wait_for_keys(c.want), c.want);
    set_keys(display, c.keys, false);
    EXPECT_EQ(wait_for_keys(0), 0) << "released keys are no longer reported";
  }
}

}  // namespace
}  // namespace korvel::platform
