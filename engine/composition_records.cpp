#include "engine/composition_records.h"

#include "platform/media/frame_convert.h"

#include <algorithm>
#include <cmath>

namespace korvel::engine {

namespace {

// Whole pixels of a render size; a size beyond what an int holds stays the largest int, so that it
// is refused as too large instead of wrapping round to some small size.
int whole_pixels(double size) { return std::max(1, static_cast<int>(std::lround(std::min(size, 2147483647.0)))); }

}  // namespace

int VideoComposition::pixelWidth() const noexcept { return whole_pixels(renderWidth); }

int VideoComposition::pixelHeight() const noexcept { return whole_pixels(renderHeight); }

const KVInstruction* VideoComposition::instructionAt(double seconds) const noexcept {
  if (instructions.empty()) return nullptr;
  auto it = std::upper_bound(instructions.begin(), instructions.end(), seconds,
                             [](double t, const KVInstruction& instruction) { return t < instruction.end; });
  if (it == instructions.end()) return &instructions.back();
  return &*it;
}

SourceFrame::SourceFrame(platform::VideoFrame frame, double source_time)
    : frame_(std::move(frame)),
      width_(frame_.width()),
      height_(frame_.height()),
      tags_(frame_.color()),
      has_alpha_(frame_.has_alpha()),
      source_time_(source_time) {}

SourceFrame::SourceFrame(platform::Image picture, platform::ColorTags tags, bool has_alpha, double source_time)
    : width_(picture.width()),
      height_(picture.height()),
      tags_(tags),
      has_alpha_(has_alpha),
      source_time_(source_time) {
  picture_ = std::move(picture);
  std::call_once(converted_, [] {});
}

const platform::Image* SourceFrame::signal_image() const {
  std::call_once(converted_, [this] {
    if (auto image = platform::convert_frame_to_image(frame_, false)) picture_ = std::move(*image);
  });
  return picture_ ? &*picture_ : nullptr;
}

}  // namespace korvel::engine
