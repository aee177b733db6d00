#include "engine/player/preview_view.h"

#include <cairo.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cmath>

namespace korvel::engine {

PreviewPlacement preview_placement(bool visible, double x, double y, double width, double height, double clipX,
                                   double clipY, double clipWidth, double clipHeight) noexcept {
  double left = x;
  double top = y;
  double right = x + width;
  double bottom = y + height;
  if (clipWidth > 0 && clipHeight > 0) {
    left = std::max(x, clipX);
    top = std::max(y, clipY);
    right = std::min(x + width, clipX + clipWidth);
    bottom = std::min(y + height, clipY + clipHeight);
  }
  PreviewPlacement placement;
  placement.left = left;
  placement.top = top;
  placement.width = std::max(right - left, 0.0);
  placement.height = std::max(bottom - top, 0.0);
  placement.videoX = x - left;
  placement.videoY = y - top;
  placement.videoWidth = width;
  placement.videoHeight = height;
  placement.shown = visible && placement.width >= 1 && placement.height >= 1;
  return placement;
}

struct PreviewView::Impl {
  PreviewPlayer* player = nullptr;
  GtkWidget* webView = nullptr;   // weak: cleared when the web view goes
  GtkWidget* slot = nullptr;      // weak
  GtkWidget* toplevel = nullptr;  // weak
  GdkRGBA background{};
  GdkRGBA previousViewBackground{};
  gulong slotDraw = 0;
  gulong windowState = 0;
  guint tick = 0;
  PreviewPlacement placement;
  int originX = 0;  // the web view's corner in the slot
  int originY = 0;
  std::optional<PreviewFrame> frame;  // the frame on screen
  std::function<void()> shown;

  // The visible rectangle in the slot, in whole pixels.
  [[nodiscard]] GdkRectangle visibleRect() const {
    return GdkRectangle{static_cast<int>(std::floor(originX + placement.left)),
                        static_cast<int>(std::floor(originY + placement.top)),
                        std::max(1, static_cast<int>(std::lround(placement.width))),
                        std::max(1, static_cast<int>(std::lround(placement.height)))};
  }

  // The slot is drawn below the web view: the page's colour, and in the visible rectangle the
  // video rectangle — black, with the frame letter-boxed in it.
  static gboolean draw_slot(GtkWidget*, cairo_t* cr, gpointer data) {
    const auto* self = static_cast<Impl*>(data);
    gdk_cairo_set_source_rgba(cr, &self->background);
    cairo_paint(cr);
    if (!self->placement.shown) return FALSE;
    const GdkRectangle visible = self->visibleRect();
    cairo_save(cr);
    gdk_cairo_rectangle(cr, &visible);
    cairo_clip(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    if (self->frame && self->frame->picture && self->frame->picture->width > 0 && self->frame->picture->height > 0) {
      const PreviewPicture& picture = *self->frame->picture;
      const PreviewPlacement& p = self->placement;
      const double scale = std::min(p.videoWidth / picture.width, p.videoHeight / picture.height);
      const double x = visible.x + p.videoX + (p.videoWidth - picture.width * scale) / 2;
      const double y = visible.y + p.videoY + (p.videoHeight - picture.height * scale) / 2;
      cairo_surface_t* surface =
          cairo_image_surface_create_for_data(const_cast<unsigned char*>(picture.pixels.data()), CAIRO_FORMAT_RGB24,
                                              picture.width, picture.height, picture.stride);
      cairo_translate(cr, x, y);
      cairo_scale(cr, scale, scale);
      cairo_set_source_surface(cr, surface, 0, 0);
      cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
      cairo_rectangle(cr, 0, 0, picture.width, picture.height);
      cairo_fill(cr);
      cairo_surface_destroy(surface);
    }
    cairo_restore(cr);
    return FALSE;
  }

  // Every frame of the display: take the player's next frame, if one is due, and redraw the whole
  // slot with the page over it. Redrawing only the picture's rectangle is not enough: the web view
  // over it then repaints another part of itself than the one asked for, so on a display without a
  // compositing manager the page's layers over the picture (titles, guides) and the header above it
  // went missing, showing the slot's black until the page itself changed there.
  static gboolean on_tick(GtkWidget* widget, GdkFrameClock*, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    if (auto next = self->player->frameToShow()) {
      self->frame = std::move(next);
      if (self->placement.shown) gtk_widget_queue_draw(widget);
    }
    return G_SOURCE_CONTINUE;
  }

  static gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    const auto hidden = GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_WITHDRAWN;
    if ((event->changed_mask & hidden) != 0 && (event->new_window_state & hidden) == 0 && self->shown) self->shown();
    return FALSE;
  }

  // The picture's box in device pixels, so frames are composed at the size they are shown.
  void sizePictures() {
    const int scale = slot != nullptr ? gtk_widget_get_scale_factor(slot) : 1;
    player->setPictureSize(static_cast<int>(std::lround(placement.videoWidth * scale)),
                           static_cast<int>(std::lround(placement.videoHeight * scale)));
  }
};

PreviewView::PreviewView(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

bool PreviewView::canAttach(GtkWidget* webView) {
  if (webView == nullptr || !GTK_IS_WIDGET(webView)) return false;
  GtkWidget* overlay = gtk_widget_get_parent(webView);
  if (overlay == nullptr || !GTK_IS_OVERLAY(overlay)) return false;
  GtkWidget* slot = gtk_bin_get_child(GTK_BIN(overlay));
  return slot != nullptr && GTK_IS_FIXED(slot);
}

std::unique_ptr<PreviewView> PreviewView::attach(GtkWidget* webView, PreviewPlayer& player, double r, double g,
                                                 double b) {
  if (!canAttach(webView)) return nullptr;
  GtkWidget* slot = gtk_bin_get_child(GTK_BIN(gtk_widget_get_parent(webView)));

  auto impl = std::make_unique<Impl>();
  impl->player = &player;
  impl->webView = webView;
  g_object_add_weak_pointer(G_OBJECT(webView), reinterpret_cast<gpointer*>(&impl->webView));
  impl->slot = slot;
  g_object_add_weak_pointer(G_OBJECT(slot), reinterpret_cast<gpointer*>(&impl->slot));
  impl->background = GdkRGBA{std::clamp(r, 0.0, 1.0), std::clamp(g, 0.0, 1.0), std::clamp(b, 0.0, 1.0), 1.0};

  // The page paints over the picture only where it has content: the web view's own background goes.
  if (WEBKIT_IS_WEB_VIEW(webView)) {
    webkit_web_view_get_background_color(WEBKIT_WEB_VIEW(webView), &impl->previousViewBackground);
    const GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(WEBKIT_WEB_VIEW(webView), &clear);
  }
  impl->slotDraw = g_signal_connect(slot, "draw", G_CALLBACK(&Impl::draw_slot), impl.get());
  gtk_widget_set_app_paintable(slot, TRUE);

  impl->tick = gtk_widget_add_tick_callback(slot, &Impl::on_tick, impl.get(), nullptr);

  impl->toplevel = gtk_widget_get_toplevel(webView);
  if (impl->toplevel != nullptr && gtk_widget_is_toplevel(impl->toplevel)) {
    g_object_add_weak_pointer(G_OBJECT(impl->toplevel), reinterpret_cast<gpointer*>(&impl->toplevel));
    impl->windowState =
        g_signal_connect(impl->toplevel, "window-state-event", G_CALLBACK(&Impl::on_window_state), impl.get());
  } else {
    impl->toplevel = nullptr;
  }
  gtk_widget_queue_draw(slot);
  return std::unique_ptr<PreviewView>(new PreviewView(std::move(impl)));
}

PreviewView::~PreviewView() {
  Impl& s = *impl_;
  if (s.slot != nullptr) {
    if (s.tick != 0) gtk_widget_remove_tick_callback(s.slot, s.tick);
    if (s.slotDraw != 0) g_signal_handler_disconnect(s.slot, s.slotDraw);
    gtk_widget_queue_draw(s.slot);
    g_object_remove_weak_pointer(G_OBJECT(s.slot), reinterpret_cast<gpointer*>(&s.slot));
  }
  if (s.toplevel != nullptr) {
    if (s.windowState != 0) g_signal_handler_disconnect(s.toplevel, s.windowState);
    g_object_remove_weak_pointer(G_OBJECT(s.toplevel), reinterpret_cast<gpointer*>(&s.toplevel));
  }
  if (s.webView != nullptr) {
    // The page draws its own background again.
    if (WEBKIT_IS_WEB_VIEW(s.webView)) {
      webkit_web_view_set_background_color(WEBKIT_WEB_VIEW(s.webView), &s.previousViewBackground);
    }
    g_object_remove_weak_pointer(G_OBJECT(s.webView), reinterpret_cast<gpointer*>(&s.webView));
  }
}

GtkWidget* PreviewView::webView() const noexcept { return impl_->webView; }

void PreviewView::onWindowShown(std::function<void()> callback) { impl_->shown = std::move(callback); }

void PreviewView::place(const PreviewPlacement& placement) {
  Impl& s = *impl_;
  if (s.webView == nullptr || s.slot == nullptr) return;
  s.placement = placement;
  // The web view and the slot share the overlay's corner; translate in case they ever do not.
  gtk_widget_translate_coordinates(s.webView, s.slot, 0, 0, &s.originX, &s.originY);
  gtk_widget_queue_draw(s.slot);
  if (placement.shown) s.sizePictures();
}

}  // namespace korvel::engine
