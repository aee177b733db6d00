#include "tools/framescout/framescout_run.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <system_error>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

#include "platform/media/frame_convert.h"
#include "platform/media/media_reader.h"
#include "platform/system/regular_file.h"
#include "tools/framescout/analysis_pool.h"
#include "tools/framescout/frame_analysis.h"
#include "tools/framescout/framescout_options.h"
#include "tools/framescout/framescout_output.h"
#include "tools/framescout/sample_clock.h"
#include "tools/framescout/shot_cut_detection.h"

#include <fmt/format.h>

namespace korvel::framescout {
namespace {

// Frames stamped this close before a time count as being at it.
constexpr double kTimeSlack = 0.0005;

// Frame times are computed in floating point from the file's time units and may miss the end of
// the stretch by a rounding error; a frame this close to the end lies at it, outside the stretch.
constexpr double kEndSlack = 1e-6;

// The reader's range is quantised to 1/600 s.
double quantised(double seconds) { return std::round(seconds * 600.0) / 600.0; }

int fail(std::FILE* err, const std::string& message) {
  fmt::print(err, "ERROR {}\n", message);
  std::fflush(err);
  return 1;
}

std::string reason_or_unknown(const std::string& reason) { return reason.empty() ? "未知" : reason; }

// The message for a reader that could not be made: a file that cannot be opened or read as a
// movie cannot be read at all; a stream without a working decoder cannot be decoded.
std::string reader_failure(const std::string& reason) {
  for (const std::string_view decoder : {"no decoder", "cannot set up decoder", "cannot open decoder"}) {
    if (reason.starts_with(decoder)) return "無法解碼這個影片";
  }
  return "無法讀取影片";
}

// The frame's luma plane as stored, read in place when the decoder holds 8-bit luma on a plane of
// its own; otherwise the frame converted to full-range gray at its own size (kept in `converted`).
std::optional<LumaPlane> luma_plane_of(const platform::VideoFrame& frame, platform::PackedImage& converted) {
  const AVFrame* av = frame.get();
  if (av == nullptr) return std::nullopt;
  const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(av->format));
  const bool luma_plane = desc != nullptr && (desc->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL)) == 0 &&
                          desc->nb_components >= 1 && desc->comp[0].plane == 0 && desc->comp[0].step == 1 &&
                          desc->comp[0].depth == 8 && desc->comp[0].shift == 0 && av->data[0] != nullptr;
  if (luma_plane) {
    const bool gray = desc->nb_components <= 2;
    const std::string_view name = desc->name;
    const bool full = av->color_range == AVCOL_RANGE_JPEG || name.starts_with("yuvj") ||
                      (gray && av->color_range != AVCOL_RANGE_MPEG);
    return LumaPlane{av->data[0], av->width, av->height, av->linesize[0], !full};
  }
  auto image = platform::convert_frame(frame, {.layout = platform::PixelLayout::gray8});
  if (!image) return std::nullopt;
  converted = std::move(*image);
  return LumaPlane{converted.pixels.data(), converted.width, converted.height, converted.width, false};
}

// The upright sample picture at the working size, as 8-bit full-range gray.
std::expected<platform::PackedImage, std::string> sample_picture(const platform::VideoFrame& frame, int rotation,
                                                                 WorkingSize size) {
  return platform::convert_frame(
      frame,
      {.layout = platform::PixelLayout::gray8, .width = size.width, .height = size.height, .rotation = rotation});
}

// Lines waiting for their turn: a cut line is ready at once, a sample line once its analysis is.
// Lines are written in the order of their frames, as if each sample were analysed on the spot.
class OrderedLines {
 public:
  OrderedLines(std::FILE* out, std::FILE* err, double duration, std::size_t most_pending)
      : out_(out), err_(err), duration_(duration), most_pending_(most_pending) {}

  void add_cut(const CutLine& line) {
    pending_.push_back({line, {}, {}, 0});
    write_ready();
  }

  void add_sample(SampleLine line, double t) {
    pending_.push_back({std::nullopt, std::move(line), {}, t});
    write_ready();
  }

  void add_sample(std::future<SampleLine> line, double t) {
    pending_.push_back({std::nullopt, std::nullopt, std::move(line), t});
    ++analysing_;
    write_ready();
  }

  // Waits for every analysis and writes all lines.
  void finish() {
    while (!pending_.empty()) write_front();
  }

 private:
  struct Pending {
    std::optional<CutLine> cut;
    std::optional<SampleLine> sample;
    std::future<SampleLine> analysis;
    double t;  // of a sample, unclamped, for progress
  };

  // Writes the lines at the front that are ready, and waits for the oldest analysis while too
  // many are under way.
  void write_ready() {
    while (!pending_.empty()) {
      Pending& front = pending_.front();
      const bool waiting =
          front.analysis.valid() && front.analysis.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
      if (waiting && analysing_ <= most_pending_) return;
      write_front();
    }
  }

  void write_front() {
    Pending front = std::move(pending_.front());
    pending_.pop_front();
    if (front.cut) {
      emit(out_, *front.cut);
      return;
    }
    if (front.analysis.valid()) {
      front.sample = front.analysis.get();
      --analysing_;
    }
    front.sample->t = std::max(front.t, 0.0);
    emit(out_, *front.sample);
    double progress = front.t / duration_;
    progress = std::min(std::fmax(progress, 0.0), 1.0);
    if (progress - last_progress_ >= 0.02) {
      last_progress_ = progress;
      fmt::print(err_, "PROGRESS {:.3f}\n", progress);
      std::fflush(err_);
    }
  }

  std::FILE* out_;
  std::FILE* err_;
  double duration_;
  std::size_t most_pending_;
  std::deque<Pending> pending_;
  std::size_t analysing_ = 0;
  double last_progress_ = -1;
};

// Seeks farther than this (some 30 years of video) would overflow the file's time units.
constexpr double kFarthestSeek = 1e9;

// Moves the reader to the start of the stretch and answers the first frame it then gives (nothing
// at the end). Some containers (MPEG transport streams) land on the first key frame after the
// time asked for, or at the end when no key frame follows; the reader then steps back, farther
// each time, until the first frame lies at or before the start, so that no frame of the stretch
// is lost. A start past the stream's known length is not looked for.
std::expected<std::optional<platform::VideoFrame>, std::string> seek_to_start(platform::VideoReader& reader,
                                                                              double start) {
  const double length = reader.info().duration;  // 0 when unknown
  const bool may_hold_frames = !(length > 0) || start < length;
  double back = 0;
  for (;;) {
    const double target = std::clamp(start - back, 0.0, kFarthestSeek);
    if (auto sought = reader.seek(target); !sought)
      return std::unexpected("開始解碼失敗：" + reason_or_unknown(sought.error()));
    auto first = reader.next_frame();
    if (!first) return std::unexpected("解碼中斷：" + reason_or_unknown(first.error()));
    const bool landed_late = *first ? (*first)->time() > start + kTimeSlack : may_hold_frames;
    if (!landed_late || target <= 0) return first;
    back = back == 0 ? 2 : 2 * back;
  }
}

}  // namespace

int run_framescout(std::span<const std::string_view> args, std::FILE* out, std::FILE* err) {
  const auto settings = read_settings(args);
  if (!settings) return fail(err, settings.error());

  // The input is a file path, relative to the current folder. Made absolute, it can never be read
  // by the media libraries as a URL or protocol ("http:", "concat:", "pipe:").
  std::error_code absolute_error;
  const std::filesystem::path input = std::filesystem::absolute(settings->input, absolute_error);
  if (absolute_error) return fail(err, "找不到影片軌");

  // Only a regular file can hold a movie: a missing file, a folder or a device cannot be read at
  // all, and a named pipe would keep the reader waiting for ever.
  if (auto checked = platform::check_regular_file(input, UINTMAX_MAX); !checked)
    return fail(err, "無法讀取影片：" + checked.error());

  const auto media = platform::probe_media(input);
  if (!media || !media->video) return fail(err, "找不到影片軌");
  const platform::VideoStreamInfo& track = *media->video;

  // The reader gives the turn (0, 90, 180 or 270 degrees clockwise) that stands the stored picture
  // upright; the analysis and every box refer to the upright picture.
  const int display_width = std::abs(track.display_width());
  const int display_height = std::abs(track.display_height());
  emit(out, InfoLine{display_width, display_height, static_cast<float>(track.fps)});

  auto reader = platform::VideoReader::open(input);
  if (!reader) return fail(err, reader_failure(reader.error()));

  const double range_start = quantised(settings->start_seconds);
  const double range_end = range_start + quantised(settings->duration_seconds);
  std::optional<platform::VideoFrame> first_frame;
  if (std::isfinite(range_start)) {
    auto first = seek_to_start(*reader, range_start);
    if (!first) return fail(err, first.error());
    first_frame = std::move(*first);
  }

  auto pool = AnalysisPool::create(default_worker_count());
  if (!pool) return fail(err, "無法建立影像分析：" + pool.error());
  const WorkingSize work = working_size(display_width, display_height);

  ShotCutDetector cuts(settings->cut_threshold);
  SampleClock sample_clock(settings->sample_fps);
  std::int64_t sample_count = 0;
  platform::PackedImage luma_storage;
  OrderedLines lines(out, err, settings->duration_seconds, 2 * (*pool)->workers());

  bool sought = true;  // the frame in hand is the one the seek gave
  while (std::isfinite(range_start)) {
    std::optional<platform::VideoFrame> current;
    if (sought) {
      current = std::move(first_frame);
      sought = false;
    } else {
      auto next = reader->next_frame();
      if (!next) {
        lines.finish();
        return fail(err, "解碼中斷：" + reason_or_unknown(next.error()));
      }
      current = std::move(*next);
    }
    if (!current) break;
    const platform::VideoFrame& frame = *current;
    if (frame.time() + kEndSlack >= range_end) break;
    if (frame.empty()) continue;
    const double t = frame.time() - settings->start_seconds;

    if (settings->detect_cuts && t >= -kTimeSlack) {
      if (const auto plane = luma_plane_of(frame, luma_storage)) {
        if (const auto cut = cuts.step(*plane, t)) lines.add_cut(CutLine{cut->t, cut->score});
      }
    }

    if (sample_clock.take(t)) {
      if (auto picture = sample_picture(frame, track.rotation, work)) {
        lines.add_sample((*pool)->submit(std::move(*picture), t), t);
      } else {
        lines.add_sample(SampleLine{}, t);
      }
      ++sample_count;
    }
  }
  lines.finish();

  emit(out, DoneLine{sample_count});
  return 0;
}

}  // namespace korvel::framescout
