#pragma once

#include "tools/overlayforge/surface.h"

#include <expected>
#include <filesystem>
#include <string>

namespace korvel::overlayforge {

// Reads a PNG or JPEG picture into an ARGB32 surface (premultiplied), or says why it cannot.
[[nodiscard]] std::expected<Surface, std::string> read_picture(const std::filesystem::path& path);

}  // namespace korvel::overlayforge
