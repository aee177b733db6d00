#pragma once

#include "platform/image/image.h"
#include "platform/media/media_reader.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace korvel::platform {

enum class PixelLayout : std::uint8_t { rgba8, bgra8, rgb8, gray8 };

[[nodiscard]] constexpr int bytes_per_pixel(PixelLayout layout) noexcept {
  switch (layout) {
    case PixelLayout::rgb8:
      return 3;
    case PixelLayout::gray8:
      return 1;
    default:
      return 4;
  }
}

struct ConvertOptions {
  PixelLayout layout = PixelLayout::rgba8;
  int width = 0;  // size of the result after rotation; 0 keeps the picture's own (rotated) size
  int height = 0;
  int rotation = 0;  // clockwise degrees (0, 90, 180, 270) to turn the picture, e.g. the stream's rotation
};

// An 8-bit picture, rows tightly packed (width × bytes_per_pixel bytes each).
struct PackedImage {
  int width = 0;
  int height = 0;
  PixelLayout layout = PixelLayout::rgba8;
  std::vector<std::uint8_t> pixels;
};

// Converts a decoded frame to full-range 8-bit pixels at the asked size: YCbCr is decoded with the
// frame's matrix and range (limited-range luma is stretched to 0..255, so gray8 is full-range luma).
// Alpha is kept as stored (straight); pictures without alpha get 255.
[[nodiscard]] std::expected<PackedImage, std::string> convert_frame(const VideoFrame& frame,
                                                                    const ConvertOptions& options);

// Converts a decoded frame at its own size (not rotated) to a float image of the signal (encoded,
// non-linear) values 0..1 after undoing the YCbCr matrix and range; alpha 0..1 as stored (1 without
// alpha). With `premultiply` the colour is multiplied by alpha, otherwise it stays straight.
[[nodiscard]] std::expected<Image, std::string> convert_frame_to_image(const VideoFrame& frame, bool premultiply);

// How signal values become working values: a transfer decode given as a table over signal 0..1
// (size − 1 equal steps, read at the nearest entry; empty keeps the values) and the exact curve for
// values outside 0..1 (extended-range pictures; none clamps them), whether stored colour
// is straight (premultiplied after decoding) or premultiplied (divided back before decoding), and a
// reduction that averages blocks of reduce_x × reduce_y pixels after decoding.
struct LinearForm {
  std::span<const float> table;
  float (*outside)(float) = nullptr;
  bool straight = false;
  int reduce_x = 1;
  int reduce_y = 1;
};

// Converts a decoded frame straight to premultiplied working values in one pass over its pixels:
// the YCbCr matrix and range undone and the transfer table applied once per stored pixel. A
// reduction of a planar Y'CbCr frame without alpha averages the sample codes of each block before
// converting (so only the averages are converted); other pictures are averaged in working values.
// The result is ceil(width / reduce_x) × ceil(height / reduce_y) pixels.
[[nodiscard]] std::expected<Image, std::string> convert_frame_to_linear(const VideoFrame& frame,
                                                                        const LinearForm& form);

// Rows of a decoded frame read through a table instead of a whole picture: each colour channel's
// signal value taken at the nearest of the table's steps exactly as `convert_frame_to_linear` reads
// its transfer table, and that entry of `table` handed out (alpha 1). So a table made by mapping
// each entry of a transfer table gives, bit for bit, that mapping of what `convert_frame_to_linear`
// makes with the transfer table. Only for the frames that conversion reads through integer tables
// (planar Y'CbCr of 8 to 12 bits without alpha, chroma at most halved across). Keeps a reference
// to the frame; the table must outlive it. Any thread may read rows at once.
class TableRows {
 public:
  [[nodiscard]] static std::optional<TableRows> open(const VideoFrame& frame, std::span<const float> table);
  // Row `y` (width pixels) into `out`.
  void row(int y, Rgba* out) const;
  // Columns [x0, x1) of row `y` read through another table of the same size, into `out`
  // (x1 − x0 pixels).
  void row_through(int y, int x0, int x1, std::span<const float> other, Rgba* out) const;
  [[nodiscard]] int width() const noexcept;
  [[nodiscard]] int height() const noexcept;
  // The table rows are read through.
  [[nodiscard]] std::span<const float> table() const noexcept { return table_; }

  struct Reader;

 private:
  TableRows() = default;
  VideoFrame frame_;
  std::span<const float> table_;
  std::shared_ptr<const Reader> reader_;
};

// The same from a picture of signal values (straight or premultiplied as `form` says).
[[nodiscard]] std::expected<Image, std::string> linear_from_signal(const Image& signal, const LinearForm& form);

}  // namespace korvel::platform
