/*
 * Rounds render sizes to pixels, finds the instruction in force at a time, and converts source
 * pictures on demand for the compositor. A source picture starts either as a decoded frame or as a
 * ready image, and both kinds answer the same calls. Working pictures are kept per decode form in
 * a list under one mutex, with a mark that tells forms really asked for from those merely
 * prepared. The signal picture has its own once flag and does not take that mutex.
 */
#include "engine/composition_records.h"

#include "platform/media/frame_convert.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cmath>

namespace korvel::engine {

namespace {

// Whole pixels of a render size; a size beyond what an int holds stays the largest int, so that it
// is refused as too large instead of wrapping round to some small size.
int whole_pixels(double size) { return std::max(1, static_cast<int>(std::lround(std::min(size, 2147483647.0)))); }

// Tables are compared by address and length, not by content, so equal tables at two addresses
// count as two forms and each gets its own conversion.
bool same_form(const platform::LinearForm& a, const platform::LinearForm& b) noexcept {
  return a.table.data() == b.table.data() && a.table.size() == b.table.size() && a.straight == b.straight &&
         a.reduce_x == b.reduce_x && a.reduce_y == b.reduce_y;
}

}  // namespace

int VideoComposition::pixelWidth() const noexcept { return whole_pixels(renderWidth); }

int VideoComposition::pixelHeight() const noexcept { return whole_pixels(renderHeight); }

const KVInstruction* VideoComposition::instructionAt(double seconds) const noexcept {
  if (instructions.empty()) return nullptr;
  // Finds the first instruction whose end lies after the time, which needs the ends in ascending
  // order. With ends 2 and 5, time 2 already belongs to the second instruction.
  auto it = std::upper_bound(instructions.begin(), instructions.end(), seconds,
                             [](double t, const KVInstruction& instruction) { return t < instruction.end; });
  if (it == instructions.end()) return &instructions.back();
  return &*it;
}

// The frame is moved into the member first and the other values are read from there, which relies
// on frame_ being declared ahead of them.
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
  // Moved here and not in the initialiser list: picture_ is declared before width_, so it would be
  // emptied before its size is read.
  picture_ = std::move(picture);
  // Spends the once flag, so signal_image returns this picture and does not try to convert the
  // empty frame.
  std::call_once(converted_, [] {});
}

std::string SourceFrame::pixel_format_code() const {
  const AVFrame* av = frame_.get();
  const unsigned tag = av == nullptr ? 0 : avcodec_pix_fmt_to_codec_tag(static_cast<AVPixelFormat>(av->format));
  if (tag == 0) return "????";
  std::string code;
  // The tag holds its first character in the lowest byte, so going upwards gives reading order.
  for (int shift = 0; shift < 32; shift += 8) {
    const unsigned byte = (tag >> shift) & 0xFFu;
    code.push_back(byte >= 32 && byte <= 126 ? static_cast<char>(byte) : '?');
  }
  return code;
}

bool SourceFrame::packed_rgb32() const noexcept {
  const AVFrame* av = frame_.get();
  if (av == nullptr) return false;
  const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(av->format));
  return desc != nullptr && (desc->flags & AV_PIX_FMT_FLAG_RGB) != 0 && (desc->flags & AV_PIX_FMT_FLAG_PLANAR) == 0 &&
         desc->nb_components >= 3 && desc->comp[0].step == 4 && desc->comp[0].depth == 8;
}

const platform::Image* SourceFrame::signal_image() const {
  // The flag is spent even when the conversion fails, so later calls return nullptr without trying
  // again.
  std::call_once(converted_, [this] {
    if (auto image = platform::convert_frame_to_image(frame_, false)) picture_ = std::move(*image);
  });
  return picture_ ? &*picture_ : nullptr;
}

// The returned reference holds only while the mutex is held, as a later entry can move the list.
// Failed conversions are stored too, with a null picture, and are not repeated.
SourceFrame::Working& SourceFrame::working_entry(const platform::LinearForm& form) const {
  for (Working& entry : working_) {
    if (same_form(entry.form, form)) return entry;
  }
  std::expected<platform::Image, std::string> made = std::unexpected("no picture");
  if (!frame_.empty()) {
    made = platform::convert_frame_to_linear(frame_, form);
  } else if (const platform::Image* signal = signal_image(); signal != nullptr) {
    made = platform::linear_from_signal(*signal, form);
  }
  std::shared_ptr<const platform::Image> picture;
  if (made) picture = std::make_shared<const platform::Image>(std::move(*made));
  return working_.emplace_back(Working{form, std::move(picture)});
}

std::shared_ptr<const platform::Image> SourceFrame::working_picture(const platform::LinearForm& form) const {
  // Held through the conversion, so a second thread asking for the same form waits for the result
  // and does not make its own.
  std::lock_guard lock(working_mutex_);
  Working& entry = working_entry(form);
  entry.used = true;
  return entry.picture;
}

void SourceFrame::prepare_working_picture(const platform::LinearForm& form) const {
  std::lock_guard lock(working_mutex_);
  (void)working_entry(form);
}

std::optional<platform::TableRows> SourceFrame::stored_rows(std::span<const float> table) const {
  auto rows = platform::TableRows::open(frame_, table);
  // A frame that the rows cannot read is not counted as used.
  if (rows) {
    std::lock_guard lock(working_mutex_);
    rows_used_ = true;
  }
  return rows;
}

bool SourceFrame::used() const {
  std::lock_guard lock(working_mutex_);
  // Entries made by prepare_working_picture alone do not count.
  return rows_used_ || std::any_of(working_.begin(), working_.end(), [](const Working& entry) { return entry.used; });
}

std::vector<platform::LinearForm> SourceFrame::forms_used() const {
  std::lock_guard lock(working_mutex_);
  std::vector<platform::LinearForm> forms;
  for (const Working& entry : working_) {
    if (entry.used) forms.push_back(entry.form);
  }
  return forms;
}

}  // namespace korvel::engine
