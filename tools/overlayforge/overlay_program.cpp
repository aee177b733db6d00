/*
 * Draws a styled text overlay described by a JSON file and writes it as a PNG. run_overlayforge
 * passes the path to read_draw_and_write, which reads and parses the configuration, checks the
 * inputs, opens the fonts, renders, encodes and finally writes. A step that fails gives a message
 * and an exit status, which fail prints and returns. The output is written last, so a failure in
 * reading, drawing or encoding leaves an existing output file as it was.
 */
#include "tools/overlayforge/overlay_program.h"

#include "platform/system/atomic_file.h"
#include "platform/system/file_identity.h"
#include "platform/system/regular_file.h"
#include "tools/overlayforge/attributed_text.h"
#include "tools/overlayforge/background_box.h"
#include "tools/overlayforge/media_fill.h"
#include "tools/overlayforge/perspective_warp.h"
#include "tools/overlayforge/picture_file.h"
#include "tools/overlayforge/text_layers.h"

#include <fmt/format.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <system_error>

namespace korvel::overlayforge {
namespace {

// Configurations are small JSON texts; a larger file is not one.
constexpr std::uintmax_t kMostConfigBytes = 64u << 20;

// Status 66 is shared with the unreadable media picture in check_inputs.
std::expected<std::string, Failure> read_file(const std::filesystem::path& path) {
  auto text = platform::read_regular_file(path, kMostConfigBytes);
  if (!text) return std::unexpected(Failure{fmt::format("cannot read {}: {}", path.string(), text.error()), 66});
  return std::move(*text);
}

// The pointer fetched here is the vector that encode_png registers with png_set_write_fn, so the
// types on both sides must stay the same.
void append_bytes(png_structp png, png_bytep data, png_size_t length) {
  auto* bytes = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
  bytes->insert(bytes->end(), data, data + length);
}

// libpng replaces a null flush callback with its own, which treats the registered pointer as a
// FILE. Here that pointer is a vector, so an empty function is needed.
void flush_nothing(png_structp) {}

// Premultiplied ARGB32 pixels as straight RGBA bytes.
void unpremultiply_row(const std::uint32_t* in, int width, unsigned char* out) {
  for (int x = 0; x < width; ++x) {
    const std::uint32_t pixel = in[x];
    const unsigned alpha = pixel >> 24;
    unsigned char* rgba = out + 4 * x;
    rgba[3] = static_cast<unsigned char>(alpha);
    // Alpha 0 would divide by zero below, and at 255 the premultiplied and straight values are
    // equal.
    if (alpha == 0 || alpha == 255) {
      rgba[0] = static_cast<unsigned char>(pixel >> 16);
      rgba[1] = static_cast<unsigned char>(pixel >> 8);
      rgba[2] = static_cast<unsigned char>(pixel);
      continue;
    }
    for (int c = 0; c < 3; ++c) {
      const unsigned value = (pixel >> (16 - 8 * c)) & 0xff;
      // Adding alpha / 2 rounds to nearest: value 64 at alpha 128 gives (16320 + 64) / 128 = 128.
      // The cap covers a colour value above its alpha, which would otherwise overflow the byte.
      rgba[c] = static_cast<unsigned char>(std::min(255u, (value * 255 + alpha / 2) / alpha));
    }
  }
}

}  // namespace

std::expected<Surface, Failure> render_overlay(const OverlayConfig& config, const platform::FontCatalog& catalog) {
  // Clamped while still 64 bits wide, so the cast to int cannot change the value. A size of 0 or
  // -5 becomes 1.
  const int width = static_cast<int>(std::clamp<std::int64_t>(config.width, 1, 1 << 30));
  const int height = static_cast<int>(std::clamp<std::int64_t>(config.height, 1, 1 << 30));
  auto canvas = make_surface(width, height);
  if (!canvas) return std::unexpected(Failure{"Failed to create bitmap", 1});
  Context cr = make_context(canvas->get());
  cairo_save(cr.get());

  const TextStyle& style = config.style;
  const platform::FontRequest font = resolve_font(style, nullptr, catalog);
  const Paragraph paragraph = make_paragraph(style, font);
  const AttributedText fillText = attributed_text(config.text, style, config.textRuns, std::nullopt, catalog);

  // The same wrap width goes to the measuring, the matte and the text layers, so all three lay the
  // text out to one width.
  const double wrap_width = measure_width(style, font.size, width);
  // The text is measured before anything is drawn, because the box geometry depends on its size.
  const auto measured = layout_text(fillText, font, paragraph, wrap_width, wrap_width, catalog);
  if (!measured) return std::unexpected(Failure{measured.error(), 1});
  const BoxGeometry box = box_geometry(style, font.size, measured->width(), measured->height(), width, height);
  if (box.rotation != 0) {
    // Turns the drawing about the centre of the box: cairo applies the last transform to points
    // first, so the centre moves to the origin, the rotation leaves it there, and the first
    // translation brings it back.
    const double cx = box.boxRect.x + box.boxRect.width / 2, cy = box.boxRect.y + box.boxRect.height / 2;
    cairo_translate(cr.get(), cx, cy);
    cairo_rotate(cr.get(), -box.rotation * std::numbers::pi / 180);  // counter-clockwise as seen
    cairo_translate(cr.get(), -cx, -cy);
  }
  // Drawn before the text layers so that the text lies on top.
  draw_box_and_callout(cr.get(), style, box);

  // Holds references to the local text, font and paragraph and to the catalog, so it must not
  // outlive this call.
  const MatteText matte_text{wrap_width, fillText, font, paragraph, catalog};
  const MediaMatte media = make_media_matte(style, config.mediaFillPath, box.textRect, matte_text);
  draw_text_layers(cr.get(), TextLayerInputs{config, style, wrap_width, fillText, font, paragraph, catalog,
                                             box.textRect, width, height, media});
  cairo_restore(cr.get());
  // Drawing is finished and the context let go before the pixels are warped.
  cr.reset();

  // Without a warped surface the plain canvas is returned instead.
  if (auto warped = apply_perspective(canvas->get(), style.perspectiveTransform, width, height))
    return std::move(*warped);
  cairo_surface_flush(canvas->get());
  return std::move(*canvas);
}

std::expected<std::vector<unsigned char>, Failure> encode_png(cairo_surface_t* surface) {
  const Failure failure{"Failed to create PNG representation", 1};
  // Cairo may still hold pending drawing; the pixels may be read directly only after a flush.
  cairo_surface_flush(surface);
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  if (data == nullptr || width < 1 || height < 1) return std::unexpected(failure);

  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  // Also covers a failed write struct, since info is then null too; the destroy call accepts a
  // pointer to null.
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return std::unexpected(failure);
  }
  // Both vectors are created before setjmp, so a jump back lands within their lifetime and the
  // early return still destroys them.
  std::vector<unsigned char> bytes;
  // Multiplied as size_t, because four times the largest width render_overlay allows does not fit
  // an int.
  std::vector<unsigned char> row(static_cast<std::size_t>(width) * 4);
  // libpng reports errors by jumping here; only plain buffers live across it.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return std::unexpected(failure);
  }
  png_set_write_fn(png, &bytes, append_bytes, flush_nothing);
  // Quick compression: titles are mostly transparent rows, which any level squeezes well.
  png_set_compression_level(png, 2);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  // Eight bits per channel in RGBA order, which is the layout unpremultiply_row writes.
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    // Rows are found by stride, which may exceed 4 × width.
    unpremultiply_row(reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride), width,
                      row.data());
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  if (bytes.empty()) return std::unexpected(failure);
  return bytes;
}

namespace {

int fail(const Failure& failure) {
  std::fprintf(stderr, "%s\n", failure.message.c_str());
  return failure.exit_status;
}

// Refuses, before anything is drawn, what would give a lost picture: a media fill whose picture
// cannot be read, an output that would replace the configuration or the picture. A canvas side
// below 1 (zero or negative) is drawn 1 pixel wide, as render_overlay clamps it.
std::expected<void, Failure> check_inputs(const OverlayConfig& config, const char* config_path) {
  const auto& fill = config.style.mediaFill;
  // Comparing with true leaves out an unset flag as well as false, so the picture is tested just
  // for a fill switched on explicitly.
  if (fill && fill->enabled == true && config.mediaFillPath) {
    if (auto picture = read_picture(*config.mediaFillPath); !picture)
      return std::unexpected(Failure{fmt::format("cannot use the media fill: {}", picture.error()), 66});
  }
  // The picture counts as an input here even when the fill is off, so the output may not replace
  // it in that case either.
  std::vector<std::filesystem::path> inputs{config_path};
  if (config.mediaFillPath) inputs.emplace_back(*config.mediaFillPath);
  if (auto replaced = platform::input_overwritten_by(config.outputPath, inputs))
    return std::unexpected(Failure{
        fmt::format("cannot write {}: it would replace the input {}", config.outputPath, replaced->string()), 73});
  return {};
}

// Inputs are checked before the font catalog is opened and the canvas drawn, so a doomed run ends
// early.
int read_draw_and_write(const char* config_path) {
  const auto text = read_file(config_path);
  if (!text) return fail(text.error());
  const auto config = read_overlay_config(*text);
  if (!config)
    return fail(Failure{fmt::format("cannot read the configuration {}: {}", config_path, config.error()), 65});
  if (auto refused = check_inputs(*config, config_path); !refused) return fail(refused.error());

  auto catalog = platform::FontCatalog::open();
  if (!catalog) return fail(Failure{catalog.error(), 1});
  const auto canvas = render_overlay(*config, *catalog);
  if (!canvas) return fail(canvas.error());
  const auto png = encode_png(canvas->get());
  if (!png) return fail(png.error());

  std::error_code error;
  const std::filesystem::path output = std::filesystem::absolute(config->outputPath, error);
  // An empty path is refused here, before any folder is created.
  if (error || config->outputPath.empty())
    return fail(Failure{fmt::format("cannot write \"{}\": not a file path", config->outputPath), 73});
  // An existing folder returns false without being an error, so the error code is tested and not
  // the result.
  std::filesystem::create_directories(output.parent_path(), error);
  if (error)
    return fail(
        Failure{fmt::format("cannot create the folder {}: {}", output.parent_path().string(), error.message()), 73});
  const auto written = platform::write_file_atomically(
      output, std::span<const std::byte>(reinterpret_cast<const std::byte*>(png->data()), png->size()));
  if (!written) return fail(Failure{fmt::format("cannot write {}: {}", output.string(), written.error()), 73});
  return 0;
}

}  // namespace

// Arguments after the first are ignored.
int run_overlayforge(int argc, char** argv) {
  if (argc < 2) {
    // argv[0] may be missing or null, hence the fixed name.
    std::fprintf(stderr, "Usage: %s <config.json>\n", argc > 0 && argv[0] != nullptr ? argv[0] : "overlayforge");
    return 64;
  }
  // Running out of memory on a huge canvas ends the run with a message, not an abort.
  try {
    return read_draw_and_write(argv[1]);
  } catch (const std::exception& error) {
    return fail(Failure{fmt::format("overlayforge failed: {}", error.what()), 1});
  }
}

}  // namespace korvel::overlayforge
