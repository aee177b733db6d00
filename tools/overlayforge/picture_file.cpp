/*
 * Loads a picture file into a Cairo surface that can serve as a drawing source. read_picture takes
 * the whole file into memory and chooses the decoder by the leading bytes, whatever the file's
 * extension. PNG data goes to Cairo through a callback that walks the buffer, and JPEG data goes
 * to read_jpeg, which packs the decoded triples into 32-bit pixels. Failures come back as a
 * message naming the picture.
 */
#include "tools/overlayforge/picture_file.h"

#include "platform/image/jpeg_codec.h"
#include "platform/system/regular_file.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace korvel::overlayforge {
namespace {

// Larger files are not pictures a text fill would use.
constexpr std::uintmax_t kMostPictureBytes = 256u << 20;

// The longest edge of a JPEG picture a text fill takes.
constexpr int kMostJpegEdge = 32767;

std::expected<Surface, std::string> read_jpeg(const std::vector<unsigned char>& bytes, const std::string& name) {
  auto picture = platform::decode_jpeg(bytes, platform::JpegLayout::rgb, kMostJpegEdge);
  if (!picture) return std::unexpected("cannot decode the JPEG picture " + name);
  const int width = picture->width;
  const int height = picture->height;
  const std::vector<std::uint8_t>& rgb = picture->pixels;
  auto surface = make_surface(width, height);
  if (!surface) return std::unexpected("no memory for the picture " + name);
  unsigned char* data = cairo_image_surface_get_data(surface->get());
  const int stride = cairo_image_surface_get_stride(surface->get());
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    // The decoded rows lie back to back without padding, unlike the surface's rows. Widening y
    // first keeps the product out of int, which a picture of 32767 by 32767 would overflow.
    const unsigned char* from = rgb.data() + static_cast<std::size_t>(y) * width * 3;
    // Alpha is full, so premultiplied and plain values coincide: 255, 128, 0 becomes 0xffff8000.
    for (int x = 0; x < width; ++x)
      row[x] = 0xff000000u | std::uint32_t(from[3 * x]) << 16 | std::uint32_t(from[3 * x + 1]) << 8 | from[3 * x + 2];
  }
  cairo_surface_mark_dirty(surface->get());
  return std::move(*surface);
}

// The bytes of a PNG picture as cairo reads them, piece by piece.
struct PngBytes {
  // A reference, so the buffer must outlive the decoding call.
  const std::vector<unsigned char>& bytes;
  std::size_t at;
};

cairo_status_t read_png_bytes(void* closure, unsigned char* data, unsigned int length) {
  auto* reading = static_cast<PngBytes*>(closure);
  // at stays within the size, so the subtraction cannot wrap. A request for 4 bytes with 2 left
  // fails as a whole instead of copying a part.
  if (reading->bytes.size() - reading->at < length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, reading->bytes.data() + reading->at, length);
  reading->at += length;
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::expected<Surface, std::string> read_picture(const std::filesystem::path& path) {
  // Only a regular file of sane size: a named pipe would keep the tool waiting for ever.
  auto content = platform::read_regular_file(path, kMostPictureBytes);
  if (!content) return std::unexpected("cannot open the picture " + path.string() + ": " + content.error());
  const std::vector<unsigned char> bytes(content->begin(), content->end());
  if (bytes.size() >= 8 && bytes[0] == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G') {
    PngBytes reading{bytes, 0};
    Surface surface{cairo_image_surface_create_from_png_stream(read_png_bytes, &reading)};
    // Cairo reports failure through the status of the returned surface, not through a null
    // pointer.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
      return std::unexpected("cannot decode the PNG picture " + path.string());
    // RGB24 passes through unconverted, so a caller can receive either 32-bit format.
    if (cairo_image_surface_get_format(surface.get()) != CAIRO_FORMAT_ARGB32 &&
        cairo_image_surface_get_format(surface.get()) != CAIRO_FORMAT_RGB24) {
      // Grey or 16-bit pictures come back in other formats; bring them to ARGB32.
      auto converted =
          make_surface(cairo_image_surface_get_width(surface.get()), cairo_image_surface_get_height(surface.get()));
      if (!converted) return std::unexpected("no memory for the picture " + path.string());
      Context cr = make_context(converted->get());
      cairo_set_source_surface(cr.get(), surface.get(), 0, 0);
      cairo_paint(cr.get());
      return std::move(*converted);
    }
    return surface;
  }
  if (bytes.size() >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff)
    return read_jpeg(bytes, path.string());
  return std::unexpected("the picture " + path.string() + " is neither PNG nor JPEG");
}

}  // namespace korvel::overlayforge
