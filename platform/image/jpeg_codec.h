#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct jpeg_compress_struct;
struct jpeg_decompress_struct;

// JPEG pictures through libjpeg(-turbo): the one place that talks to the library. Each function
// makes its own handle, so any thread may call them; a handle is used by one thread at a time.
namespace korvel::platform {

// How decoded pixels are laid out: 8-bit RGB, or RGBA with alpha 255; rows tightly packed.
enum class JpegLayout : std::uint8_t { rgb = 3, rgba = 4 };

struct JpegPicture {
  int width = 0;
  int height = 0;
  JpegLayout layout = JpegLayout::rgb;
  std::vector<std::uint8_t> pixels;  // width × height × channels
};

// A libjpeg decompressor with its error handling: move-only, destroyed with the handle.
class JpegDecoder {
 public:
  [[nodiscard]] static std::expected<JpegDecoder, std::string> create();
  JpegDecoder(JpegDecoder&&) noexcept;
  JpegDecoder& operator=(JpegDecoder&&) noexcept;
  ~JpegDecoder();

  [[nodiscard]] jpeg_decompress_struct* get() const noexcept;

  // Decodes a whole JPEG file held in `bytes` (RGB, greyscale or CMYK data converted to `layout`).
  // Fails with libjpeg's message, or with "size out of range" when an edge is longer than `max_edge`.
  [[nodiscard]] std::expected<JpegPicture, std::string> decode(std::span<const std::uint8_t> bytes, JpegLayout layout,
                                                               int max_edge);

  struct State;

 private:
  explicit JpegDecoder(std::unique_ptr<State> state) noexcept;
  std::unique_ptr<State> state_;
};

// A libjpeg compressor with its error handling and output buffer: move-only, destroyed with the handle.
class JpegEncoder {
 public:
  [[nodiscard]] static std::expected<JpegEncoder, std::string> create();
  JpegEncoder(JpegEncoder&&) noexcept;
  JpegEncoder& operator=(JpegEncoder&&) noexcept;
  ~JpegEncoder();

  [[nodiscard]] jpeg_compress_struct* get() const noexcept;

  // Encodes 8-bit RGB pixels (rows tightly packed, width × height × 3 bytes) as a baseline JPEG of
  // `quality` (0..100). Fails with libjpeg's message, or when the pixels do not fill the size.
  [[nodiscard]] std::expected<std::string, std::string> encode(std::span<const std::uint8_t> rgb, int width, int height,
                                                               int quality);

  struct State;

 private:
  explicit JpegEncoder(std::unique_ptr<State> state) noexcept;
  std::unique_ptr<State> state_;
};

// One-call forms of the two handles above.
[[nodiscard]] std::expected<JpegPicture, std::string> decode_jpeg(std::span<const std::uint8_t> bytes,
                                                                  JpegLayout layout, int max_edge);
[[nodiscard]] std::expected<std::string, std::string> encode_jpeg(std::span<const std::uint8_t> rgb, int width,
                                                                  int height, int quality);

}  // namespace korvel::platform
