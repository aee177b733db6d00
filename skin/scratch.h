#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace kvskin {

// The CPU pipelines' work planes: 32 growable float vectors, owned by whoever runs the pipeline and
// kept between frames so that a steady frame size allocates nothing after the first frame. A vector
// only grows (never shrinks, never cleared); every stage writes a plane before it reads it. Roles by
// index: 0..11 the full pipeline's planes, 15 the second zone map, 16/17 the reduced input and output
// frames, 22..25 the light planes, 26/27 the cropped input and output frames. One frame at a time:
// a store must not be shared by two frames processed at once.
class Scratch {
 public:
  static constexpr int kSlots = 32;

  // Grows vector `slot` to at least `floats` floats and answers its data.
  float* grow(int slot, std::size_t floats) {
    std::vector<float>& v = slots_.at(static_cast<std::size_t>(slot));
    if (v.size() < floats) v.resize(floats);
    return v.data();
  }
  [[nodiscard]] float* data(int slot) noexcept { return slots_[static_cast<std::size_t>(slot)].data(); }
  [[nodiscard]] std::size_t size(int slot) const noexcept { return slots_[static_cast<std::size_t>(slot)].size(); }

  // Grows the full pipeline's planes (vectors 0..11) to at least n floats each.
  void ensure(std::size_t n) {
    for (int k = 0; k <= 11; ++k) grow(k, n);
  }
  // Grows the light planes (vectors 22..25) to at least n floats each.
  void ensureLight(std::size_t n) {
    for (int k = 22; k <= 25; ++k) grow(k, n);
  }

 private:
  std::array<std::vector<float>, kSlots> slots_;
};

}  // namespace kvskin
