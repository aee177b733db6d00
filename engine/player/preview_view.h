#pragma once

#include "engine/player/preview_player.h"

#include <functional>
#include <memory>
#include <optional>

typedef struct _GtkWidget GtkWidget;

namespace korvel::engine {

// Where the picture sits in the web view: the video rectangle and the visible part of it, in the
// web view's logical pixels (CSS pixels at zoom 1) from its top-left corner.
struct PreviewPlacement {
  double left = 0;  // visible rectangle
  double top = 0;
  double width = 0;
  double height = 0;
  double videoX = 0;  // full video rectangle, relative to the visible rectangle's corner
  double videoY = 0;
  double videoWidth = 0;
  double videoHeight = 0;
  bool shown = false;
};

// The visible rectangle of a video rectangle clipped by a clip rectangle (used only when both clip
// sides are above 0); hidden when not visible or a visible side is below 1 point.
[[nodiscard]] PreviewPlacement preview_placement(bool visible, double x, double y, double width, double height,
                                                 double clipX, double clipY, double clipWidth,
                                                 double clipHeight) noexcept;

// The native picture under a web view, drawn by the window's native slot — the GtkFixed
// that is the main child of the GtkOverlay whose overlay child is the web view — that shows the
// player's frames, black where the video rectangle has no picture, letter-boxed. The web view stops
// painting its background while attached and the slot shows `background` around the hole. Never
// takes input. Main thread only.
class PreviewView {
 public:
  // Whether the web view sits over a native slot, so that a view can be attached under it.
  [[nodiscard]] static bool canAttach(GtkWidget* webView);
  // None when the web view does not sit over a native slot (or is gone).
  [[nodiscard]] static std::unique_ptr<PreviewView> attach(GtkWidget* webView, PreviewPlayer& player, double r,
                                                           double g, double b);
  ~PreviewView();
  PreviewView(const PreviewView&) = delete;
  PreviewView& operator=(const PreviewView&) = delete;

  // The web view this view sits under; null once it has gone.
  [[nodiscard]] GtkWidget* webView() const noexcept;
  void place(const PreviewPlacement& placement);
  // Called after the window becomes visible again (un-minimised, shown).
  void onWindowShown(std::function<void()> callback);

  struct Impl;

 private:
  explicit PreviewView(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace korvel::engine
