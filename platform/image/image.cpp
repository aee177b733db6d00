/*
 * Allocates, recycles, copies and converts pictures of four-channel float pixels. New pictures
 * pass through create_unset, which checks the size and takes memory from a shared recycle bin
 * before asking the allocator. The deleter of the owning pointer offers the block back to that
 * bin, which a mutex guards. Pixel loops are split into row bands by parallel_rows, and each band
 * writes only its own rows, so they need no locking.
 */
#include "platform/image/image.h"

#include "platform/image/row_pool.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace korvel::platform {
namespace {

// Accepts edges from 1 to kMaxEdge inclusive. Zero and negative sizes stop here, before they could
// be turned into a huge unsigned pixel count.
std::expected<void, std::string> check_size(int width, int height) {
  if (width < 1 || height < 1 || width > Image::kMaxEdge || height > Image::kMaxEdge) {
    return std::unexpected(fmt::format("image size {}x{} is out of range", width, height));
  }
  return {};
}

// stride is in bytes, not samples, and 0 means tightly packed rows: a 16-bit picture 10 pixels
// wide then advances 10 * 4 * 2 = 80 bytes per row. The arithmetic goes through a byte pointer
// because a stride need not be a multiple of the sample size.
template <typename Sample>
const Sample* row_at(const Sample* base, int y, int width, std::size_t stride) {
  const std::size_t row_bytes = stride != 0 ? stride : static_cast<std::size_t>(width) * 4 * sizeof(Sample);
  return reinterpret_cast<const Sample*>(reinterpret_cast<const std::uint8_t*>(base) + row_bytes * y);
}

template <typename Sample>
Sample* row_at(Sample* base, int y, int width, std::size_t stride) {
  // Casting const away is valid here because the caller's pointer was not const to begin with.
  return const_cast<Sample*>(row_at(static_cast<const Sample*>(base), y, width, stride));
}

template <typename Sample>
std::expected<Image, std::string> import_samples(const Sample* samples, int width, int height, std::size_t stride,
                                                 float scale) {
  // Left unset because the loop below writes every pixel.
  auto image = Image::create_unset(width, height);
  if (!image) return image;
  parallel_rows(height, [&](int first, int end) {
    for (int y = first; y < end; ++y) {
      const Sample* in = row_at(samples, y, width, stride);
      Rgba* out = image->row(y);
      for (int x = 0; x < width; ++x, in += 4) {
        out[x] = Rgba{in[0] * scale, in[1] * scale, in[2] * scale, in[3] * scale};
      }
    }
  });
  return image;
}

// Rounds to nearest by adding 0.5 and truncating: 0.5 at a top of 255 gives 128.0 and is stored as
// 128. The limits are tested before the cast, since converting a float outside the integer's range
// is undefined. A value of 1 gives 255.5 and is held at 255.
template <typename Sample>
void export_samples(const Image& image, Sample* samples, std::size_t stride, float top) {
  parallel_rows(image.height(), [&](int first, int end) {
    for (int y = first; y < end; ++y) {
      const Rgba* in = image.row(y);
      Sample* out = row_at(samples, y, image.width(), stride);
      for (int x = 0; x < image.width(); ++x, out += 4) {
        const float values[4] = {in[x].r, in[x].g, in[x].b, in[x].a};
        for (int c = 0; c < 4; ++c) {
          // NaN fails both comparisons and lands on 0.
          const float v = values[c] * top + 0.5F;
          out[c] = v >= top ? static_cast<Sample>(top) : (v > 0.0F ? static_cast<Sample>(v) : Sample{0});
        }
      }
    }
  });
}

// Pixel memory of dropped pictures, kept for reuse: at most 24 blocks and 1 GiB. Small pictures are
// not kept (the allocator serves them well).
struct RecycleBin {
  // Guards both fields below. blocks runs from oldest to newest with sizes in pixels, and bytes
  // must stay equal to the total size of those blocks.
  std::mutex mutex;
  std::vector<std::pair<Rgba*, std::size_t>> blocks;
  std::size_t bytes = 0;
};

// A 256x256 picture is the smallest square one that is kept.
constexpr std::size_t kRecycleMinPixels = 64 * 1024;
constexpr std::size_t kRecycleMaxBlocks = 24;
constexpr std::size_t kRecycleMaxBytes = std::size_t{1} << 30;

// Never destroyed: pictures held by other static objects may still be dropped during exit.
RecycleBin& recycle_bin() {
  static RecycleBin* bin = new RecycleBin;
  return *bin;
}

// Hands ownership of a kept block to the caller, or returns null. Only the pixel count must match,
// so memory from a 512x256 picture can serve a 256x512 one. The old pixels are still in it.
Rgba* take_recycled(std::size_t count) {
  if (count < kRecycleMinPixels) return nullptr;
  RecycleBin& bin = recycle_bin();
  std::lock_guard lock(bin.mutex);
  for (auto it = bin.blocks.begin(); it != bin.blocks.end(); ++it) {
    if (it->second == count) {
      // Copied out first, because erasing the entry invalidates the iterator.
      Rgba* pixels = it->first;
      bin.bytes -= count * sizeof(Rgba);
      bin.blocks.erase(it);
      return pixels;
    }
  }
  return nullptr;
}

// Returns true when the bin has taken ownership. On false the block still belongs to the caller,
// who must free it.
bool keep_recycled(Rgba* pixels, std::size_t count) {
  if (count < kRecycleMinPixels) return false;
  RecycleBin& bin = recycle_bin();
  std::lock_guard lock(bin.mutex);
  const std::size_t bytes = count * sizeof(Rgba);
  // Make room by dropping the oldest blocks.
  while (!bin.blocks.empty() && (bin.blocks.size() >= kRecycleMaxBlocks || bin.bytes + bytes > kRecycleMaxBytes)) {
    ::operator delete[](bin.blocks.front().first);
    bin.bytes -= bin.blocks.front().second * sizeof(Rgba);
    bin.blocks.erase(bin.blocks.begin());
  }
  // The loop above also ends when the bin is empty, so a block that exceeds the limit by itself
  // still has to be turned away here.
  if (bytes > kRecycleMaxBytes) return false;
  bin.blocks.emplace_back(pixels, count);
  bin.bytes += bytes;
  return true;
}

}  // namespace

std::expected<Image, std::string> Image::create(int width, int height) {
  auto image = create_unset(width, height);
  if (image) image->fill(Rgba{});
  return image;
}

std::expected<Image, std::string> Image::create_unset(int width, int height) {
  if (auto ok = check_size(width, height); !ok) return std::unexpected(ok.error());
  // Widened before multiplying, so the product is not computed in int.
  const std::size_t count = static_cast<std::size_t>(width) * height;
  Rgba* pixels = take_recycled(count);
  // The nothrow form returns null when memory runs out, which the next line turns into an error
  // instead of an exception. The memory is raw, so a caller must write each pixel before reading
  // it.
  if (pixels == nullptr) pixels = static_cast<Rgba*>(::operator new[](count * sizeof(Rgba), std::nothrow));
  if (pixels == nullptr) return std::unexpected(fmt::format("out of memory for a {}x{} image", width, height));
  // The deleter carries the pixel count because the array pointer does not know its length, and
  // the bin needs it to match blocks.
  return Image(width, height, std::unique_ptr<Rgba[], RecyclePixels>(pixels, RecyclePixels{count}));
}

// Frees with the plain operator that pairs with the allocation in create_unset; no destructors
// run.
void RecyclePixels::operator()(Rgba* pixels) const noexcept {
  if (pixels != nullptr && !keep_recycled(pixels, count)) ::operator delete[](pixels);
}

// Returns an empty picture both for an empty source and when allocation fails, so a caller that
// must tell them apart has to check the source.
Image Image::clone() const {
  if (empty()) return {};
  auto copy = create_unset(width_, height_);
  if (!copy) return {};
  parallel_rows(height_, [&](int first, int end) {
    // Copies the whole band at once, which relies on rows lying next to each other without
    // padding.
    std::memcpy(copy->row(first), row(first), sizeof(Rgba) * width_ * static_cast<std::size_t>(end - first));
  });
  return std::move(*copy);
}

void Image::fill(Rgba value) {
  parallel_rows(height_, [&](int first, int end) {
    for (int y = first; y < end; ++y) std::fill_n(row(y), width_, value);
  });
}

std::expected<Image, std::string> import_rgba8(const std::uint8_t* bytes, int width, int height, std::size_t stride) {
  if (bytes == nullptr) return std::unexpected(std::string("no pixels to import"));
  // Maps 0..255 onto 0..1 for all four channels; alpha is scaled like the colours and not
  // multiplied into them.
  return import_samples(bytes, width, height, stride, 1.0F / 255.0F);
}

std::expected<Image, std::string> import_rgba16(const std::uint16_t* samples, int width, int height,
                                                std::size_t stride) {
  if (samples == nullptr) return std::unexpected(std::string("no pixels to import"));
  return import_samples(samples, width, height, stride, 1.0F / 65535.0F);
}

void export_rgba8(const Image& image, std::uint8_t* bytes, std::size_t stride) {
  export_samples(image, bytes, stride, 255.0F);
}

void export_rgba16(const Image& image, std::uint16_t* samples, std::size_t stride) {
  export_samples(image, samples, stride, 65535.0F);
}

// Works in place and leaves alpha alone. Applying it twice would scale the colours by alpha
// squared.
void premultiply(Image& image) {
  parallel_rows(image.height(), [&](int first, int end) {
    for (int y = first; y < end; ++y) {
      Rgba* px = image.row(y);
      for (int x = 0; x < image.width(); ++x) {
        px[x].r *= px[x].a;
        px[x].g *= px[x].a;
        px[x].b *= px[x].a;
      }
    }
  });
}

void unpremultiply(Image& image) {
  parallel_rows(image.height(), [&](int first, int end) {
    for (int y = first; y < end; ++y) {
      Rgba* px = image.row(y);
      for (int x = 0; x < image.width(); ++x) {
        const float a = px[x].a;
        // With alpha 0.5, a stored red of 0.2 becomes 0.4. At or below the threshold the division
        // would blow up tiny values, so the whole pixel is cleared, alpha included; a NaN alpha
        // fails the test and ends up there too. Colour under zero alpha therefore does not survive
        // a premultiply and unpremultiply round trip.
        if (a > 1e-6F) {
          const float inverse = 1.0F / a;
          px[x].r *= inverse;
          px[x].g *= inverse;
          px[x].b *= inverse;
        } else {
          px[x] = Rgba{};
        }
      }
    }
  });
}

}  // namespace korvel::platform
