/*
 * Gets a picture from FFmpeg where the kind allows it and draws a card where that yields nothing.
 * `write_thumbnail` chooses the attempts by kind and runs them through `run_ffmpeg_frame`; the
 * first one that leaves a file ends the call. Otherwise `write_placeholder` takes the SVG text
 * from `placeholder_card_svg`, passes it through `rasterise_card` when the extension names a
 * raster format, and writes the bytes atomically. FFmpeg failures are swallowed on the way, so an
 * error that reaches the caller comes from drawing or writing the card.
 */
#include "project/asset_thumbnails.h"

#include "platform/system/atomic_file.h"
#include "platform/system/process.h"
#include "platform/system/text.h"
#include "project/media_probe.h"
#include "project/media_tools.h"
#include "project/project_paths.h"

#include <fmt/format.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <system_error>

namespace korvel::project {
namespace fs = std::filesystem;
namespace {

// The inner panel and text positions in `placeholder_card_svg` are fixed numbers that fit this
// size: the panel runs from 10 to 310 across and 10 to 170 down, leaving a 10-pixel border.
constexpr int kCardWidth = 320;
constexpr int kCardHeight = 180;
constexpr std::size_t kLabelCharacters = 32;
// The same colour as the card's outer rectangle, `#101114`, so the two have to change together;
// otherwise the corners of a raster card would stand out.
constexpr std::uint32_t kCardBackground = 0x101114;

std::string_view kind_colour(std::string_view kind) {
  if (kind == "video") return "#26456e";
  if (kind == "audio") return "#1e3759";
  if (kind == "image") return "#2f5d48";
  return "#333a46";
}

// The waveform line of the audio card: 28 points from x 24 to 294.
std::string waveform_path() {
  // Y coordinates in the card, so a larger number lies lower.
  constexpr std::array<int, 28> kHeights = {122, 92, 136, 70, 124, 88, 132, 54, 124, 96, 132, 76, 118, 88,
                                            128, 64, 118, 98, 130, 82, 118, 94, 132, 74, 122, 92, 130, 106};
  std::string d;
  for (std::size_t i = 0; i < kHeights.size(); ++i) {
    d += fmt::format("{}{} {}", i == 0 ? "M" : " L", 24 + 10 * static_cast<int>(i), kHeights[i]);
  }
  return fmt::format(R"(<path d="{}" stroke="#87b7ef" stroke-width="6" fill="none" stroke-linecap="round"/>)", d);
}

// True when `ffmpeg` ran, succeeded and left a file at the destination.
bool run_ffmpeg_frame(std::vector<std::string> args, const fs::path& destination) {
  auto spec = media_tools::command(media_tools::MediaTool::ffmpeg);
  if (!spec) return false;
  spec->args = std::move(args);
  auto result = platform::run_process(*spec);
  std::error_code ec;
  // A zero exit code is not enough, because FFmpeg can end well without writing a frame, for
  // instance after a seek past the end of a short clip.
  return result && result->succeeded() && fs::exists(destination, ec);
}

struct GObjectUnref {
  void operator()(gpointer object) const noexcept {
    if (object) g_object_unref(object);
  }
};
using PixbufPtr = std::unique_ptr<GdkPixbuf, GObjectUnref>;

// Copies the message before freeing the error, so the caller must not touch the pointer
// afterwards.
std::string take_error(GError* error) {
  std::string text = error ? error->message : "unknown error";
  if (error) g_error_free(error);
  return text;
}

// The raster format gdk-pixbuf writes for a file extension, if any.
std::optional<const char*> raster_format(const fs::path& file) {
  const std::string extension = lower_extension(file);
  if (extension == "jpg" || extension == "jpeg") return "jpeg";
  if (extension == "png") return "png";
  if (extension == "bmp") return "bmp";
  if (extension == "tif" || extension == "tiff") return "tiff";
  return std::nullopt;
}

// Draws the SVG card into an opaque picture on the card's background and encodes it.
std::expected<std::string, std::string> rasterise_card(const std::string& svg, const char* format) {
  GError* error = nullptr;
  std::unique_ptr<GdkPixbufLoader, GObjectUnref> loader(gdk_pixbuf_loader_new_with_type("svg", &error));
  if (!loader) return std::unexpected(take_error(error));
  // Closing tells the loader that the data is complete, so it has to come before the picture is
  // asked for.
  if (!gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(svg.data()), svg.size(), &error) ||
      !gdk_pixbuf_loader_close(loader.get(), &error)) {
    return std::unexpected(take_error(error));
  }
  GdkPixbuf* drawn = gdk_pixbuf_loader_get_pixbuf(loader.get());  // owned by the loader
  if (!drawn) return std::unexpected("the card could not be drawn");
  // No alpha channel: the card's rounded corners are transparent, and this gives them a solid
  // colour in the encoded file.
  PixbufPtr opaque(gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, kCardWidth, kCardHeight));
  if (!opaque) return std::unexpected("out of memory");
  // The fill colour is read as RRGGBBAA, so 0x101114 becomes 0x101114FF, fully opaque.
  gdk_pixbuf_fill(opaque.get(), (kCardBackground << 8) | 0xFF);
  // The smaller of both sizes keeps the copied area inside both pictures; a smaller drawing leaves
  // background showing to its right and below.
  gdk_pixbuf_composite(drawn, opaque.get(), 0, 0, std::min(kCardWidth, gdk_pixbuf_get_width(drawn)),
                       std::min(kCardHeight, gdk_pixbuf_get_height(drawn)), 0, 0, 1, 1, GDK_INTERP_NEAREST, 255);
  gchar* buffer = nullptr;
  gsize size = 0;
  const bool saved =
      std::string_view(format) == "jpeg"
          ? gdk_pixbuf_save_to_buffer(opaque.get(), &buffer, &size, format, &error, "quality", "90", nullptr)
          : gdk_pixbuf_save_to_buffer(opaque.get(), &buffer, &size, format, &error, nullptr);
  if (!saved) return std::unexpected(take_error(error));
  std::string bytes(buffer, size);
  g_free(buffer);
  return bytes;
}

std::expected<void, std::string> write_placeholder(const fs::path& destination, std::string_view kind,
                                                   std::string_view label) {
  const std::string svg = placeholder_card_svg(kind, label);
  std::string bytes = svg;
  if (auto format = raster_format(destination)) {
    auto raster = rasterise_card(svg, *format);
    if (!raster) return std::unexpected(fmt::format("failed to write thumbnail: {}", raster.error()));
    bytes = std::move(*raster);
  }
  if (auto written = platform::write_file_atomically(destination, bytes); !written) {
    return std::unexpected(fmt::format("failed to write thumbnail: {}", written.error()));
  }
  return {};
}

}  // namespace

std::string escape_svg(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  // One pass over the input keeps an added `&` from being escaped again: `a<b&c` becomes
  // `a&lt;b&amp;c`. Bytes of multi-byte UTF-8 characters never equal these ASCII signs and pass
  // through unchanged.
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

std::string placeholder_card_svg(std::string_view kind, std::string_view label) {
  // The cut comes before the escaping, since cutting escaped text could split an entity such as
  // `&amp;` and break the SVG.
  const std::string name = platform::truncate_characters(platform::utf8_lossy(label), kLabelCharacters);
  return fmt::format(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"{0}\" height=\"{1}\" viewBox=\"0 0 {0} {1}\">\n"
      "  <rect width=\"{0}\" height=\"{1}\" rx=\"12\" fill=\"#101114\"/>\n"
      "  <rect x=\"10\" y=\"10\" width=\"300\" height=\"160\" rx=\"10\" fill=\"{2}\"/>\n"
      "  {3}\n"
      "  <text x=\"24\" y=\"72\" fill=\"#f3efe7\" font-family=\"Arial, sans-serif\" font-size=\"22\" "
      "font-weight=\"700\">{4}</text>\n"
      "  <text x=\"24\" y=\"112\" fill=\"#d7dde7\" font-family=\"Arial, sans-serif\" font-size=\"16\">{5}</text>\n"
      "</svg>\n",
      kCardWidth, kCardHeight, kind_colour(kind), kind == "audio" ? waveform_path() : std::string(),
      escape_svg(platform::ascii_upper(platform::utf8_lossy(kind))), escape_svg(name));
}

std::expected<void, std::string> write_thumbnail(const fs::path& destination, const fs::path& source,
                                                 std::string_view kind, std::string_view label) {
  const std::string input = ffmpeg_file_argument(source);
  const std::string output = ffmpeg_file_argument(destination);
  if (kind == "video") {
    // The second, earlier position serves clips shorter than one second. The height -2 keeps the
    // aspect ratio and rounds to an even number: 1920×1080 gives 320×180.
    for (const char* at : {"00:00:01", "00:00:00.1"}) {
      if (run_ffmpeg_frame({"-y", "-ss", at, "-i", input, "-frames:v", "1", "-vf", "scale=320:-2", "-q:v", "3", output},
                           destination)) {
        return {};
      }
    }
  } else if (kind == "image") {
    if (run_ffmpeg_frame({"-y", "-i", input, "-frames:v", "1", "-vf", "scale=320:-2", "-q:v", "3", output},
                         destination)) {
      return {};
    }
  }
  return write_placeholder(destination, kind, label);
}

}  // namespace korvel::project
