// The preview entries as a program without a window sees them: available, but nothing to attach to.
#include "engine/korvel_native.h"
#include "engine/player/preview_view.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstring>

namespace korvel::engine {
namespace {

// Relies on the process having no attached view: the one attach here passes a null web view and
// must fail, so every later call meets the unattached state.
TEST(NativePreviewEntries, BeforeAttachOnlyTheVolumeIsKept) {
  EXPECT_EQ(korvel_native_preview_is_available(), 1);
  EXPECT_EQ(korvel_native_preview_attach(nullptr, 0, 0, 0), 0) << "no web view";
  korvel_native_preview_set_volume(1, 0.5);

  // Refused as not attached even when the plan is not JSON; the buffer is bounded.
  char buffer[64];
  // Filled with 'x' so the string comparison passes only if the call wrote both the message and
  // its terminating zero.
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(korvel_native_preview_set_timeline("not json", buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "native preview is not attached");
  char tiny[8];
  std::memset(tiny, 'x', sizeof tiny);
  EXPECT_EQ(korvel_native_preview_set_timeline("{}", tiny, sizeof tiny), 0);
  // Eight bytes leave room for seven characters and the terminator, so the message is cut after
  // "native" and its space.
  EXPECT_STREQ(tiny, "native ");
  EXPECT_EQ(korvel_native_preview_set_timeline(nullptr, nullptr, 0), 0) << "no buffer: still false, nothing written";

  // These calls return nothing to compare; the test asks only that each one comes back when there
  // is nothing to act on.
  korvel_native_preview_play(1, 1);
  korvel_native_preview_seek(1, 2);
  korvel_native_preview_pause();
  korvel_native_preview_refresh();
  korvel_native_preview_set_frame(1, 0, 0, 100, 100, 0, 0, 0, 0);
  korvel_native_preview_detach();
  // Each output pointer may be null.
  korvel_native_preview_state(nullptr, nullptr, nullptr, nullptr);
  // Starting at 5 proves that the zeros below were written by the call and not left over.
  double seconds = 5;
  double rate = 5;
  int32_t status = 5;
  int32_t playing = 5;
  korvel_native_preview_state(&seconds, &rate, &status, &playing);
  EXPECT_EQ(seconds, 0);
  EXPECT_EQ(rate, 0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(playing, 0);
  EXPECT_EQ(korvel_native_preview_sound_output(), 0);
  korvel_free_cstring(nullptr);
}

// Runs after the test above: the process has no player yet.
TEST(NativePreviewEntries, RefusedAttachMakesNoPlayerAndKeepsTheAttachedView) {
  // GTK must be initialised before any widget is made; without a display the test ends here.
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "needs a display";
  // The view can't be inspected directly, so its presence is read from whether a handler for this
  // signal is connected to the slot widget.
  const guint draw = g_signal_lookup("draw", GTK_TYPE_WIDGET);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  // New widgets carry a floating reference. Sinking it makes the test the owner, so the unref at
  // the end releases the box together with the label inside it.
  g_object_ref_sink(box);
  GtkWidget* lone = gtk_label_new("no slot under me");
  gtk_container_add(GTK_CONTAINER(box), lone);
  // The label's parent is a plain box and not an overlay, so there is no slot beneath it to draw
  // into and the attach is refused.
  EXPECT_EQ(korvel_native_preview_attach(lone, 0, 0, 0), 0);
  char buffer[64];
  EXPECT_EQ(korvel_native_preview_set_timeline("{}", buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "native preview is not attached") << "a refused attach made a player";

  // A page over a native slot attaches; a later refused attach leaves its view in place.
  GtkWidget* overlay = gtk_overlay_new();
  // The overlay's ordinary child is the slot and the page is stacked above it, which is the
  // arrangement attach accepts. Owning the overlay keeps the slot alive for the handler check
  // after detach.
  g_object_ref_sink(overlay);
  GtkWidget* slot = gtk_fixed_new();
  gtk_container_add(GTK_CONTAINER(overlay), slot);
  GtkWidget* page = gtk_label_new("page");
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay), page);
  ASSERT_EQ(korvel_native_preview_attach(page, 0, 0, 0), 1);
  // The final FALSE leaves blocked handlers out of the search, so only one that can really run
  // counts.
  EXPECT_TRUE(g_signal_has_handler_pending(slot, draw, 0, FALSE));
  EXPECT_EQ(korvel_native_preview_attach(lone, 0, 0, 0), 0);
  EXPECT_TRUE(g_signal_has_handler_pending(slot, draw, 0, FALSE)) << "the refused attach took the view away";
  // Detach comes before the widgets are released, so the check that follows can still ask the
  // living slot whether its handler is gone.
  korvel_native_preview_detach();
  EXPECT_FALSE(g_signal_has_handler_pending(slot, draw, 0, FALSE));
  g_object_unref(overlay);
  g_object_unref(box);
}

TEST(PreviewPlacement, VisiblePartOfTheVideoRectangle) {
  struct Case {
    const char* name;
    double x, y, width, height, clipX, clipY, clipWidth, clipHeight;
    bool visible;
    PreviewPlacement want;
  };
  // In the left and top case the video covers x 10 to 330 and y 20 to 200, and the clip starts at
  // (50, 60). The visible part is 330 - 50 = 280 by 200 - 60 = 140, and the video's corner
  // relative to it is (10 - 50, 20 - 60) = (-40, -40). With no overlap the size becomes 0 while
  // the corner stays at the clip's, giving offsets 10 - 500 = -490 and 20 - 500 = -480. A hidden
  // or too thin rectangle keeps its geometry and only loses the shown flag.
  const Case cases[] = {
      {"no clip rectangle", 10, 20, 320, 180, 0, 0, 0, 0, true, {10, 20, 320, 180, 0, 0, 320, 180, true}},
      {"a clip with no height is ignored",
       10,
       20,
       320,
       180,
       0,
       0,
       100,
       0,
       true,
       {10, 20, 320, 180, 0, 0, 320, 180, true}},
      {"clipped on the left and top",
       10,
       20,
       320,
       180,
       50,
       60,
       1000,
       1000,
       true,
       {50, 60, 280, 140, -40, -40, 320, 180, true}},
      {"entirely outside the clip",
       10,
       20,
       320,
       180,
       500,
       500,
       100,
       100,
       true,
       {500, 500, 0, 0, -490, -480, 320, 180, false}},
      {"asked hidden", 10, 20, 320, 180, 0, 0, 0, 0, false, {10, 20, 320, 180, 0, 0, 320, 180, false}},
      {"thinner than a point", 10, 20, 0.5, 180, 0, 0, 0, 0, true, {10, 20, 0.5, 180, 0, 0, 0.5, 180, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PreviewPlacement got =
        preview_placement(c.visible, c.x, c.y, c.width, c.height, c.clipX, c.clipY, c.clipWidth, c.clipHeight);
    EXPECT_DOUBLE_EQ(got.left, c.want.left);
    EXPECT_DOUBLE_EQ(got.top, c.want.top);
    EXPECT_DOUBLE_EQ(got.width, c.want.width);
    EXPECT_DOUBLE_EQ(got.height, c.want.height);
    EXPECT_DOUBLE_EQ(got.videoX, c.want.videoX);
    EXPECT_DOUBLE_EQ(got.videoY, c.want.videoY);
    EXPECT_EQ(got.shown, c.want.shown);
  }
}

}  // namespace
}  // namespace korvel::engine
