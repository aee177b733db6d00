#pragma once

#include "platform/image/image.h"

#include <expected>
#include <filesystem>
#include <string>

namespace korvel::platform {

// Reads a PNG (libpng: any colour type and bit depth, palette and transparency expanded, 16-bit kept)
// or a JPEG (libjpeg, RGB and greyscale), chosen by the file's signature. The pixels are the stored
// encoded values scaled to 0..1, premultiplied by alpha; no colour conversion happens. A file that
// cannot be opened or decoded fails with a message naming the path.
[[nodiscard]] std::expected<Image, std::string> read_image_file(const std::filesystem::path& path);

struct PngOptions {
  bool alpha = true;  // RGBA; false writes RGB and drops alpha
  bool sixteen_bit = false;
};

// Writes `image` (premultiplied encoded values; straight values are written with alpha) as PNG,
// crash-safely: a failed write leaves an existing file at `path` untouched.
[[nodiscard]] std::expected<void, std::string> write_png(const std::filesystem::path& path, const Image& image,
                                                         PngOptions options = {});

}  // namespace korvel::platform
