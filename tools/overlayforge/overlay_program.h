#pragma once

#include "platform/text/font_catalog.h"
#include "tools/overlayforge/overlay_config.h"
#include "tools/overlayforge/surface.h"

#include <expected>
#include <string>
#include <vector>

namespace korvel::overlayforge {

// A failed step: the message for standard error and the exit status.
struct Failure {
  std::string message;
  int exit_status = 1;
};

// Draws the overlay onto a transparent canvas of the configured size and warps it.
[[nodiscard]] std::expected<Surface, Failure> render_overlay(const OverlayConfig& config,
                                                             const platform::FontCatalog& catalog);

// The PNG bytes of an ARGB32 surface (8 bits per channel, red, green, blue, alpha).
[[nodiscard]] std::expected<std::vector<unsigned char>, Failure> encode_png(cairo_surface_t* surface);

// The whole program: reads the configuration named by the first argument, draws, writes the PNG
// atomically. Writes nothing to standard output; failures go to standard error. Returns the
// exit status.
[[nodiscard]] int run_overlayforge(int argc, char** argv);

}  // namespace korvel::overlayforge
