/*
 * Turns picture files into premultiplied float images and writes float images back out as PNG.
 * Reading loads the whole file into memory, looks at its leading bytes and hands it to the libpng
 * or the JPEG path, each of which imports integer samples into an `Image`. Writing packs a copy of
 * the image into PNG samples, encodes them into a temporary file and commits that file last.
 * Errors raised inside libpng return through a long jump and leave as messages naming the path.
 */
#include "platform/image/image_file.h"

#include "platform/image/jpeg_codec.h"
#include "platform/system/atomic_file.h"
#include "platform/system/regular_file.h"

#include <fmt/format.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace korvel::platform {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The largest picture file read: far above any real PNG or JPEG within `Image::kMaxEdge`.
constexpr std::uintmax_t kMostImageFileBytes = std::uintmax_t{1} << 30;

// libpng reports errors through a callback that must not return; we jump back with the text.
struct PngError {
  std::jmp_buf jump;
  std::string message;
};

// The text is copied before the jump because libpng may have built it in a stack frame that the
// jump discards. The function that called setjmp on this `PngError` must still be running when
// this fires.
void png_fail(png_structp png, png_const_charp message) {
  auto* error = static_cast<PngError*>(png_get_error_ptr(png));
  error->message = message != nullptr ? message : "unknown error";
  std::longjmp(error->jump, 1);
}

// Keeps warnings silent; libpng's default handler prints them to stderr.
void png_warn(png_structp, png_const_charp) {}

std::expected<Image, std::string> read_png(std::FILE* file, const std::filesystem::path& path) {
  PngError error;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, png_fail, png_warn);
  if (png == nullptr) return std::unexpected(fmt::format("cannot read png: {}", path.string()));
  png_infop info = png_create_info_struct(png);
  std::vector<std::uint16_t> samples;
  std::vector<png_bytep> rows;
  // Everything the jump may skip past lives outside this block.
  if (setjmp(error.jump) != 0) {
    png_destroy_read_struct(&png, &info, nullptr);
    return std::unexpected(fmt::format("cannot read png: {}: {}", path.string(), error.message));
  }
  png_init_io(png, file);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  // Tested as soon as the header is read, before any memory is sized from it. The bound also keeps
  // the later casts to int lossless.
  if (width == 0 || height == 0 || width > static_cast<png_uint_32>(Image::kMaxEdge) ||
      height > static_cast<png_uint_32>(Image::kMaxEdge)) {
    png_destroy_read_struct(&png, &info, nullptr);
    return std::unexpected(fmt::format("cannot read png: {}: size {}x{} out of range", path.string(), width, height));
  }
  // Whatever the file holds, these requests bring each pixel to four 16-bit channels: palette and
  // grey become RGB, a transparency entry becomes alpha, missing alpha is filled as opaque and
  // 8-bit samples are widened. They must all come before `png_read_update_info`, which settles the
  // row layout.
  png_set_expand(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xffff, PNG_FILLER_AFTER);
  png_set_expand_16(png);
  png_set_swap(png);  // native little-endian 16-bit samples
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // The cast widens the product to size_t: 32768 x 32768 x 4 is 2^32, just past what 32-bit
  // arithmetic holds.
  samples.resize(static_cast<std::size_t>(width) * height * 4);
  // An interlaced file is read in several passes that return to the same rows, so the whole
  // picture stays in memory behind one pointer per row.
  rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) {
    rows[y] = reinterpret_cast<png_bytep>(samples.data() + static_cast<std::size_t>(y) * width * 4);
  }
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  auto image = import_rgba16(samples.data(), static_cast<int>(width), static_cast<int>(height));
  // PNG stores straight alpha, while callers expect premultiplied pixels.
  if (image) premultiply(*image);
  return image;
}

std::expected<Image, std::string> read_jpeg(std::string_view content, const std::filesystem::path& path) {
  auto picture = decode_jpeg(std::span(reinterpret_cast<const std::uint8_t*>(content.data()), content.size()),
                             JpegLayout::rgba, Image::kMaxEdge);
  if (!picture) return std::unexpected(fmt::format("cannot read jpeg: {}: {}", path.string(), picture.error()));
  // The RGBA layout comes with alpha 255, which imports as 1, so these pixels already count as
  // premultiplied.
  return import_rgba8(picture->pixels.data(), picture->width, picture->height);
}

}  // namespace

std::expected<Image, std::string> read_image_file(const std::filesystem::path& path) {
  // Only a regular file of bounded size: a named pipe or a device would block the decoder.
  auto content = read_regular_file(path, kMostImageFileBytes);
  if (!content) return std::unexpected(fmt::format("cannot open image: {}: {}", path.string(), content.error()));
  if (content->empty()) return std::unexpected(fmt::format("not a PNG or JPEG image: {}", path.string()));
  // The stream reads directly from the buffer of `content`, which is declared earlier and
  // therefore outlives it.
  File file(fmemopen(content->data(), content->size(), "rb"));
  if (!file) return std::unexpected(fmt::format("cannot open image: {}", path.string()));
  unsigned char signature[8] = {};
  const std::size_t got = std::fread(signature, 1, sizeof signature, file.get());
  // libpng is not told that the signature was consumed, so it must find those eight bytes at the
  // start again.
  std::rewind(file.get());
  if (got == 8 && png_sig_cmp(signature, 0, 8) == 0) return read_png(file.get(), path);
  // FF D8 is the start-of-image marker and the next FF opens the following marker, so three bytes
  // are enough to choose the decoder.
  if (got >= 3 && signature[0] == 0xFF && signature[1] == 0xD8 && signature[2] == 0xFF) {
    return read_jpeg(*content, path);
  }
  return std::unexpected(fmt::format("not a PNG or JPEG image: {}", path.string()));
}

std::expected<void, std::string> write_png(const std::filesystem::path& path, const Image& image, PngOptions options) {
  if (image.empty()) return std::unexpected(std::string("cannot write png: empty image"));
  auto atomic = AtomicFile::begin(path);
  if (!atomic) return std::unexpected(atomic.error());

  // Straight values in the sample layout libpng expects (big-endian for 16 bits).
  const int channels = options.alpha ? 4 : 3;
  const std::size_t sample_bytes = options.sixteen_bit ? 2 : 1;
  const std::size_t row_bytes = static_cast<std::size_t>(image.width()) * channels * sample_bytes;
  std::vector<std::uint8_t> bytes(row_bytes * image.height());
  {
    Image straight = image.clone();
    if (straight.empty()) return std::unexpected(std::string("cannot write png: out of memory"));
    // Without alpha the colours stay premultiplied, as if laid over black: full red at alpha 0.4
    // is held as 0.4 and written as 102 in 8 bits.
    if (options.alpha) unpremultiply(straight);
    std::vector<std::uint16_t> wide(straight.pixel_count() * 4);
    export_rgba16(straight, wide.data());
    for (std::size_t i = 0, o = 0; i < straight.pixel_count(); ++i) {
      for (int c = 0; c < channels; ++c) {
        const std::uint16_t v = wide[i * 4 + c];
        if (options.sixteen_bit) {
          bytes[o++] = static_cast<std::uint8_t>(v >> 8);
          bytes[o++] = static_cast<std::uint8_t>(v & 0xff);
        } else {
          // Rounds to the nearest 8-bit code by adding half the divisor: 128 gives 65407 / 65535 =
          // 0, 129 gives 65662 / 65535 = 1, and 65535 gives 255.
          bytes[o++] = static_cast<std::uint8_t>((v * 255U + 32767U) / 65535U);
        }
      }
    }
  }

  File file(std::fopen(atomic->temporary_path().c_str(), "wb"));
  if (!file) return std::unexpected(fmt::format("cannot write png: {}", path.string()));
  PngError error;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, png_fail, png_warn);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  // `png_destroy_write_struct` accepts null pointers, so one call covers a failure of either
  // allocation.
  if (png == nullptr || info == nullptr) {
    png_destroy_write_struct(&png, &info);
    return std::unexpected(fmt::format("cannot write png: {}", path.string()));
  }
  if (setjmp(error.jump) != 0) {
    png_destroy_write_struct(&png, &info);
    return std::unexpected(fmt::format("cannot write png: {}: {}", path.string(), error.message));
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width()), static_cast<png_uint_32>(image.height()),
               options.sixteen_bit ? 16 : 8, options.alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // A low zlib level, on a scale that ends at 9: faster encoding for a somewhat larger file.
  png_set_compression_level(png, 3);
  png_write_info(png, info);
  for (int y = 0; y < image.height(); ++y) png_write_row(png, bytes.data() + row_bytes * y);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  // Buffered bytes can still fail to reach the disk here, for instance when it is full, so this is
  // checked before the commit.
  if (std::fflush(file.get()) != 0) return std::unexpected(fmt::format("cannot write png: {}", path.string()));
  // The stream is closed before the commit so that nothing is written through it afterwards.
  file.reset();
  return atomic->commit();
}

}  // namespace korvel::platform
