#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>

namespace korvel::platform {

// One pixel of a float image: red, green, blue and alpha as 32-bit floats. Inside `Image` the
// colour is premultiplied by alpha unless the owner of the image says otherwise (a decoded source
// frame, for instance, may hold straight values until the compositor premultiplies them).
// Values are not clamped: working values may exceed 0..1 (extended range, HDR signals).
// A trivial type so that big pictures are allocated without touching every pixel: `Rgba{}` is
// transparent black, a plain `Rgba p;` is unset.
struct Rgba {
  float r;
  float g;
  float b;
  float a;

  friend constexpr bool operator==(const Rgba&, const Rgba&) = default;
};

// Gives pixel memory back to a small process-wide cache, so that frame-sized pictures made and
// dropped every frame reuse memory instead of faulting fresh pages in each time.
struct RecyclePixels {
  std::size_t count = 0;
  void operator()(Rgba* pixels) const noexcept;
};

// A float RGBA picture, rows top first, tightly packed (width pixels per row). Move-only: copies of
// a frame are expensive and must be asked for with `clone()`. Owned by one thread at a time; passes
// that split its rows over the worker pool (`parallel_rows`) write disjoint rows.
class Image {
 public:
  static constexpr int kMaxEdge = 32768;

  Image() noexcept = default;
  Image(Image&&) noexcept = default;
  Image& operator=(Image&&) noexcept = default;
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  // width × height pixels, all transparent black. Fails on a size below 1 or above `kMaxEdge`.
  [[nodiscard]] static std::expected<Image, std::string> create(int width, int height);
  // Same size rules; the pixels are left unset, for passes that write every pixel.
  [[nodiscard]] static std::expected<Image, std::string> create_unset(int width, int height);

  [[nodiscard]] int width() const noexcept { return width_; }
  [[nodiscard]] int height() const noexcept { return height_; }
  [[nodiscard]] bool empty() const noexcept { return width_ == 0 || height_ == 0; }
  [[nodiscard]] std::size_t pixel_count() const noexcept {
    return static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
  }

  [[nodiscard]] Rgba* row(int y) noexcept { return pixels_.get() + static_cast<std::size_t>(y) * width_; }
  [[nodiscard]] const Rgba* row(int y) const noexcept { return pixels_.get() + static_cast<std::size_t>(y) * width_; }
  [[nodiscard]] Rgba& at(int x, int y) noexcept { return row(y)[x]; }
  [[nodiscard]] const Rgba& at(int x, int y) const noexcept { return row(y)[x]; }
  [[nodiscard]] std::span<Rgba> pixels() noexcept { return {pixels_.get(), pixel_count()}; }
  [[nodiscard]] std::span<const Rgba> pixels() const noexcept { return {pixels_.get(), pixel_count()}; }

  // A deep copy.
  [[nodiscard]] Image clone() const;
  // Sets every pixel to `value`.
  void fill(Rgba value);

 private:
  Image(int width, int height, std::unique_ptr<Rgba[], RecyclePixels> pixels) noexcept
      : width_(width), height_(height), pixels_(std::move(pixels)) {}

  int width_ = 0;
  int height_ = 0;
  std::unique_ptr<Rgba[], RecyclePixels> pixels_;
};

// Byte layouts that decoders and encoders exchange with `Image`. Components are in R, G, B, A
// order; 16-bit components are native-endian. `stride` is in bytes (0 means tightly packed).
// Import maps 0..255 (or 0..65535) to 0..1 and keeps alpha as stored; export rounds to the
// nearest code and clamps to the code range. Neither premultiplies nor converts colour.
[[nodiscard]] std::expected<Image, std::string> import_rgba8(const std::uint8_t* bytes, int width, int height,
                                                             std::size_t stride = 0);
[[nodiscard]] std::expected<Image, std::string> import_rgba16(const std::uint16_t* samples, int width, int height,
                                                              std::size_t stride = 0);
void export_rgba8(const Image& image, std::uint8_t* bytes, std::size_t stride = 0);
void export_rgba16(const Image& image, std::uint16_t* samples, std::size_t stride = 0);

// In-place alpha forms. `unpremultiply` leaves pixels whose alpha is at most 1e-6 as zero.
void premultiply(Image& image);
void unpremultiply(Image& image);

}  // namespace korvel::platform
