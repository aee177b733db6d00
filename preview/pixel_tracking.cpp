/*
 * Turns a tracking request in JSON into a list of per-frame motion points by decoding a stretch of
 * video with an ffmpeg child process. A request is parsed, validated and turned into a plan (rate,
 * time window, offset range, frame count); the decoder then streams small gray frames through a
 * pipe, and one tracker, template or perspective, follows the chosen region from frame to frame.
 * Two helper threads serve each run: one empties the decoder's standard error, the other kills the
 * decoder on cancel. Cancelling works through a mutex-guarded map from request id to a shared
 * flag, so the flag has to be registered before the run begins. Validation must precede planning,
 * whose divisions and clamps rely on the checked ranges.
 */
#include "preview/pixel_tracking.h"

#include "app/bridge/event_table.h"
#include "platform/shell/shell_app.h"
#include "platform/system/process.h"
#include "project/media_tools.h"

#include <fmt/format.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

namespace korvel::preview {
namespace {

// Longest stretch of source video, in seconds, that one run analyses; a longer source is cut to it
// and the result carries a warning.
constexpr double kLongestRunSeconds = 180.0;
// Cap on decoded frames per run. The full 180 seconds at 8 frames per second need 1440 frames and
// fit; at 60 they would need 10800 and are cut to 1800.
constexpr std::uint32_t kMostFrames = 1800;
// An average confidence below this adds a warning to an otherwise complete result; it does not
// make the run fail.
constexpr double kLowConfidence = 0.28;

// ---- request keys -------------------------------------------------------------------------------

std::string missing(std::string_view key) { return fmt::format("missing field `{}`", key); }
std::string mistyped(std::string_view key, const nlohmann::json& value, std::string_view expected) {
  return fmt::format("invalid type for `{}`: {}, expected {}", key, value.type_name(), expected);
}

// Looks a key up and returns a pointer into `record`, valid only while that JSON value lives
// unchanged. An optional key that is absent or null gives nullptr. A required key that is null is
// still returned, so the caller's type check reports it as a wrong type, not as missing.
std::expected<const nlohmann::json*, std::string> member(const nlohmann::json& record, std::string_view key,
                                                         bool required) {
  auto found = record.find(key);
  if (found == record.end() || (!required && found->is_null())) {
    if (required) return std::unexpected(missing(key));
    return nullptr;
  }
  return &*found;
}

std::expected<double, std::string> read_number(const nlohmann::json& record, std::string_view key) {
  auto value = member(record, key, true);
  if (!value) return std::unexpected(value.error());
  if (!(*value)->is_number()) return std::unexpected(mistyped(key, **value, "f64"));
  return (*value)->get<double>();
}

// Accepts whole numbers from 0 to UINT32_MAX, also when written as floats: 12.0 gives 12, while
// 12.5 and -1 are refused. An unsigned integer too large for int64 turns negative in the
// conversion and fails the first test.
std::expected<std::uint32_t, std::string> read_count(const nlohmann::json& value, std::string_view key) {
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0 && value.get<std::int64_t>() <= UINT32_MAX)
    return static_cast<std::uint32_t>(value.get<std::int64_t>());
  if (value.is_number_float()) {
    const double number = value.get<double>();
    if (number >= 0 && number <= UINT32_MAX && std::floor(number) == number) return static_cast<std::uint32_t>(number);
  }
  return std::unexpected(mistyped(key, value, "u32"));
}

// The unnamed bool carries no meaning; it separates this overload, which looks the key up in a
// record, from the one above, which reads a value already found.
std::expected<std::uint32_t, std::string> read_count(const nlohmann::json& record, std::string_view key, bool) {
  auto value = member(record, key, true);
  if (!value) return std::unexpected(value.error());
  return read_count(**value, key);
}

std::expected<bool, std::string> read_flag(const nlohmann::json& record, std::string_view key) {
  auto value = member(record, key, true);
  if (!value) return std::unexpected(value.error());
  if (!(*value)->is_boolean()) return std::unexpected(mistyped(key, **value, "a boolean"));
  return (*value)->get<bool>();
}

std::expected<std::string, std::string> read_text(const nlohmann::json& record, std::string_view key) {
  auto value = member(record, key, true);
  if (!value) return std::unexpected(value.error());
  if (!(*value)->is_string()) return std::unexpected(mistyped(key, **value, "a string"));
  return (*value)->get<std::string>();
}

// Errors from the two inner reads name just the inner key, so a bad number inside `topLeft` is
// reported as `xPercent` without its corner.
std::expected<PixelTrackingCoordinate, std::string> read_coordinate(const nlohmann::json& value, std::string_view key) {
  if (!value.is_object()) return std::unexpected(mistyped(key, value, "struct PixelTrackingCoordinate"));
  auto x = read_number(value, "xPercent");
  if (!x) return std::unexpected(x.error());
  auto y = read_number(value, "yPercent");
  if (!y) return std::unexpected(y.error());
  return PixelTrackingCoordinate{*x, *y};
}

// The order must match CornerQuad: the pin is an array filled by index here and later copied to a
// quad index by index, so swapping two names would twist the quadrilateral.
constexpr std::string_view kCornerKeys[] = {"topLeft", "topRight", "bottomRight", "bottomLeft"};

std::expected<PixelTrackingCornerPin, std::string> read_corner_pin(const nlohmann::json& value) {
  if (!value.is_object()) return std::unexpected(mistyped("initialCornerPin", value, "struct PixelTrackingCornerPin"));
  PixelTrackingCornerPin pin{};
  for (std::size_t i = 0; i < 4; ++i) {
    auto corner = member(value, kCornerKeys[i], true);
    if (!corner) return std::unexpected(corner.error());
    auto read = read_coordinate(**corner, kCornerKeys[i]);
    if (!read) return std::unexpected(read.error());
    pin[i] = *read;
  }
  return pin;
}

nlohmann::json corner_pin_json(const PixelTrackingCornerPin& pin) {
  nlohmann::json out = nlohmann::json::object();
  for (std::size_t i = 0; i < 4; ++i)
    out[std::string(kCornerKeys[i])] = {{"xPercent", pin[i].xPercent}, {"yPercent", pin[i].yPercent}};
  return out;
}

// ---- numbers ------------------------------------------------------------------------------------

double round_half_away(double value) { return std::round(value); }

// Returns a view into `text`, so the underlying characters must outlive the result. Text made up
// of blanks alone gives an empty view.
std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n\f\v");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n\f\v");
  return text.substr(first, last - first + 1);
}

// Pixels here belong to the fixed-size analysis frame, not the source video. 50 percent is half of
// kAnalysisWidth whatever the source resolution, and to_percent is the inverse.
TrackPoint to_pixels(const PixelTrackingCoordinate& c) {
  return {c.xPercent / 100.0 * kAnalysisWidth, c.yPercent / 100.0 * kAnalysisHeight};
}
PixelTrackingCoordinate to_percent(const TrackPoint& p) {
  return {p.x / kAnalysisWidth * 100.0, p.y / kAnalysisHeight * 100.0};
}
CornerQuad pin_to_pixels(const PixelTrackingCornerPin& pin) {
  return {to_pixels(pin[0]), to_pixels(pin[1]), to_pixels(pin[2]), to_pixels(pin[3])};
}
PixelTrackingCornerPin quad_to_percent(const CornerQuad& quad) {
  return {to_percent(quad[0]), to_percent(quad[1]), to_percent(quad[2]), to_percent(quad[3])};
}

// The decoder's standard error as text: UTF-8 with invalid bytes replaced, trimmed.
std::string error_text(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    // The high bits of the lead byte give the sequence length: 0xE4 shifted right by 4 is 0xE, so
    // three bytes are expected. Zero marks a byte that cannot start a sequence, such as a stray
    // continuation byte.
    std::size_t length = lead < 0x80           ? 1
                         : (lead >> 5) == 0x6  ? 2
                         : (lead >> 4) == 0xE  ? 3
                         : (lead >> 3) == 0x1E ? 4
                                               : 0;
    // The length test comes first so that a sequence cut off at the end of the buffer is not read
    // past it; the loop then requires every following byte to have the form 10xxxxxx.
    bool valid = length > 0 && i + length <= bytes.size();
    for (std::size_t k = 1; valid && k < length; ++k) valid = (static_cast<unsigned char>(bytes[i + k]) & 0xC0) == 0x80;
    if (valid) {
      out.append(bytes, i, length);
      i += length;
    } else {
      // Writes U+FFFD and steps over one byte only, so valid text right after a bad byte is kept:
      // "a", 0xFF, "b" becomes "a", U+FFFD, "b".
      out += "\xEF\xBF\xBD";
      i += 1;
    }
  }
  return std::string(trimmed(out));
}

// ---- registry -----------------------------------------------------------------------------------

std::mutex& registry_mutex() {
  // A function-local static is built on first use, in a thread-safe way, so the registry does not
  // depend on the initialisation order of other globals.
  static std::mutex mutex;
  return mutex;
}
// Maps request ids to the cancel flags of their runs. Hold registry_mutex() for every access.
std::map<std::string, CancelFlag>& registry() {
  static std::map<std::string, CancelFlag> entries;
  return entries;
}

// ---- decoder run ---------------------------------------------------------------------------------

// The decoder with its drain and watchdog threads. Whatever way the job leaves, the destructor
// stops the decoder, reaps it and joins both threads.
class DecoderRun {
 public:
  explicit DecoderRun(platform::ChildProcess child) : child_(std::move(child)) {}
  DecoderRun(const DecoderRun&) = delete;
  DecoderRun& operator=(const DecoderRun&) = delete;
  ~DecoderRun() {
    // The kill has to come before the joins. The drain thread sits in a read until the decoder's
    // end of the pipe closes, so joining it while the decoder still runs could block. After
    // finish() the child is already reaped and this part is skipped.
    if (!reaped_) {
      child_.kill();
      static_cast<void>(child_.wait());
    }
    stop_watchdog();
    if (drain_.joinable()) drain_.join();
  }

  // Collects standard error while the job reads frames from standard output. Without it, a decoder
  // with much to report would fill the pipe and stall, and the job would wait for a frame that
  // cannot come.
  void start_drain() {
    const int fd = child_.stderr_fd();
    drain_ = std::thread([this, fd] {
      char buffer[4096];
      for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
          error_bytes_.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0) {
          // A read of zero bytes means the write end is closed, which is the normal way for this
          // thread to end.
          return;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
          // A non-blocking descriptor with no data yet: sleep until it is readable or closed
          // instead of spinning. EINTR matches no branch and simply reads again.
          pollfd wait_for{fd, POLLIN, 0};
          ::poll(&wait_for, 1, -1);
        } else if (errno != EINTR) {
          drain_failed_ = true;
          return;
        }
      }
    });
  }

  // Stops the decoder once the cancel flag is set, also while the job waits in a read.
  void start_watchdog(CancelFlag cancel) {
    // The flag is captured by value, so the thread shares its ownership and can read it whatever
    // the caller does with its own copy.
    watchdog_ = std::thread([this, cancel = std::move(cancel)] {
      std::unique_lock lock(watch_mutex_);
      while (!done_) {
        if (cancel->load()) {
          child_.kill();
          return;
        }
        // Waiting releases the mutex, which lets stop_watchdog() set `done_`. The flag has no
        // condition variable of its own, so a cancel is noticed at the next wake-up, after about
        // 100 ms at most in the usual case.
        watch_wake_.wait_for(lock, std::chrono::milliseconds(100));
      }
    });
  }

  [[nodiscard]] platform::ChildProcess& child() noexcept { return child_; }

  // Waits for the decoder to end by itself, then ends the threads.
  platform::ProcessResult finish() {
    // The watchdog keeps running during this wait, so a cancel can still end a decoder that is
    // slow to exit. Both threads are joined afterwards, and from then on the caller may read what
    // the drain thread wrote.
    auto status = child_.wait();
    reaped_ = true;
    stop_watchdog();
    if (drain_.joinable()) drain_.join();
    return status;
  }

  [[nodiscard]] bool drain_failed() const noexcept { return drain_failed_; }
  [[nodiscard]] const std::string& error_bytes() const noexcept { return error_bytes_; }

 private:
  // `done_` is set under the mutex so that the change cannot fall between the watchdog's test and
  // its wait, where the notification would be lost. The joinable() test allows a second call, as
  // happens when the destructor follows finish().
  void stop_watchdog() {
    {
      std::lock_guard lock(watch_mutex_);
      done_ = true;
    }
    watch_wake_.notify_all();
    if (watchdog_.joinable()) watchdog_.join();
  }

  platform::ChildProcess child_;
  // Set by finish(); tells the destructor that the child has been waited for and must not be
  // killed or waited for again.
  bool reaped_ = false;
  std::thread drain_;
  // Written by the drain thread without a lock, as is `drain_failed_`; read either one only after
  // that thread is joined, which means after finish().
  std::string error_bytes_;
  bool drain_failed_ = false;
  std::thread watchdog_;
  std::mutex watch_mutex_;
  std::condition_variable watch_wake_;
  // Guarded by `watch_mutex_`.
  bool done_ = false;
};

// `end` is a stream that closed exactly between two frames, `incomplete` one that closed inside a
// frame. `failed` is a read error and the one outcome that fills in the error text.
enum class ReadOutcome { frame, end, incomplete, failed };

// Reads one whole frame; retries interrupted reads.
ReadOutcome read_frame(int fd, std::vector<std::uint8_t>& frame, std::string& error) {
  // A pipe may hand over a frame in several pieces, so reading goes on until the buffer is full.
  // The buffer's size defines the frame: the caller must size it to the decoder's output, or every
  // later frame would be shifted.
  std::size_t have = 0;
  while (have < frame.size()) {
    const ssize_t got = ::read(fd, frame.data() + have, frame.size() - have);
    if (got > 0) {
      have += static_cast<std::size_t>(got);
    } else if (got == 0) {
      return have == 0 ? ReadOutcome::end : ReadOutcome::incomplete;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      pollfd wait_for{fd, POLLIN, 0};
      ::poll(&wait_for, 1, -1);
    } else if (errno != EINTR) {
      error = std::strerror(errno);
      return ReadOutcome::failed;
    }
  }
  return ReadOutcome::frame;
}

}  // namespace

// ---- request -------------------------------------------------------------------------------------

std::expected<PixelTrackingRequest, std::string> parse_pixel_tracking_request(const nlohmann::json& value) {
  if (!value.is_object())
    return std::unexpected(fmt::format("invalid type: {}, expected struct PixelTrackingRequest", value.type_name()));
  PixelTrackingRequest request;
#define KORVEL_READ(target, expr)                               \
  do {                                                          \
    auto read = (expr);                                         \
    if (!read) return std::unexpected(std::move(read.error())); \
    target = std::move(*read);                                  \
  } while (false)
  // Each KORVEL_READ returns from the parser on failure, so the reported error is the first bad
  // field in this reading order. Only presence and type are checked here; ranges are left to
  // validate_request() and the planner.
  KORVEL_READ(request.requestId, read_text(value, "requestId"));
  KORVEL_READ(request.sourcePath, read_text(value, "sourcePath"));
  KORVEL_READ(request.sourceInFrame, read_number(value, "sourceInFrame"));
  KORVEL_READ(request.sourceOutFrame, read_number(value, "sourceOutFrame"));
  KORVEL_READ(request.sourceFps, read_number(value, "sourceFps"));
  KORVEL_READ(request.timelineDurationFrames, read_count(value, "timelineDurationFrames", true));
  KORVEL_READ(request.timelineStartFrameOffset, read_count(value, "timelineStartFrameOffset", true));
  KORVEL_READ(request.timelineEndFrameOffset, read_count(value, "timelineEndFrameOffset", true));
  std::string direction;
  KORVEL_READ(direction, read_text(value, "direction"));
  if (direction == "forward")
    request.direction = PixelTrackingDirection::forward;
  else if (direction == "backward")
    request.direction = PixelTrackingDirection::backward;
  else
    return std::unexpected(
        fmt::format("unknown variant `{}` for `direction`, expected `forward` or `backward`", direction));
  KORVEL_READ(request.trackPosition, read_flag(value, "trackPosition"));
  KORVEL_READ(request.trackScale, read_flag(value, "trackScale"));
  KORVEL_READ(request.trackRotation, read_flag(value, "trackRotation"));
  KORVEL_READ(request.trackPerspective, read_flag(value, "trackPerspective"));
  // An absent or null pin leaves the field unset, and the perspective tracker then takes its
  // corners from the region box.
  if (auto pin = member(value, "initialCornerPin", false); !pin) {
    return std::unexpected(pin.error());
  } else if (*pin) {
    KORVEL_READ(request.initialCornerPin, read_corner_pin(**pin));
  }
  const nlohmann::json* region = nullptr;
  KORVEL_READ(region, member(value, "region", true));
  if (!region->is_object()) return std::unexpected(mistyped("region", *region, "struct PixelTrackingRegion"));
  KORVEL_READ(request.region.centerXPercent, read_number(*region, "centerXPercent"));
  KORVEL_READ(request.region.centerYPercent, read_number(*region, "centerYPercent"));
  KORVEL_READ(request.region.widthPercent, read_number(*region, "widthPercent"));
  KORVEL_READ(request.region.heightPercent, read_number(*region, "heightPercent"));
  if (auto fps = member(value, "analysisFps", false); !fps) {
    return std::unexpected(fps.error());
  } else if (*fps) {
    if (!(*fps)->is_number()) return std::unexpected(mistyped("analysisFps", **fps, "f64"));
    request.analysisFps = (*fps)->get<double>();
  }
  if (auto radius = member(value, "searchRadius", false); !radius) {
    return std::unexpected(radius.error());
  } else if (*radius) {
    KORVEL_READ(request.searchRadius, read_count(**radius, "searchRadius"));
  }
#undef KORVEL_READ
  return request;
}

// Guarantees what the planner and frame_offset_of() build on: a positive frame rate, a source
// range longer than zero and start offset no greater than end offset. Messages go to the user as
// they are.
std::expected<void, std::string> validate_request(const PixelTrackingRequest& r) {
  if (trimmed(r.requestId).empty()) return std::unexpected(std::string("追蹤請求缺少 request id。"));
  if (!std::isfinite(r.sourceFps) || !(r.sourceFps > 0)) return std::unexpected(std::string("影片 FPS 無效。"));
  if (!std::isfinite(r.sourceInFrame) || r.sourceInFrame < 0 || !std::isfinite(r.sourceOutFrame) ||
      !(r.sourceOutFrame > r.sourceInFrame))
    return std::unexpected(std::string("影片分析範圍無效。"));
  if (r.timelineDurationFrames == 0) return std::unexpected(std::string("目標片段沒有可追蹤的長度。"));
  // The end offset is inclusive, so it must stay below the duration: a clip of 100 frames allows
  // offsets 0 to 99. Equal start and end offsets are allowed.
  if (r.timelineStartFrameOffset > r.timelineEndFrameOffset || r.timelineEndFrameOffset >= r.timelineDurationFrames)
    return std::unexpected(std::string("時間軸追蹤範圍無效。"));
  // Perspective tracking yields corner pins instead of position, scale and rotation, so exactly
  // one of the two kinds must be asked for.
  if (r.trackPerspective && (r.trackPosition || r.trackScale || r.trackRotation))
    return std::unexpected(std::string("透視追蹤會取代位置、縮放與旋轉，請勿同時選取。"));
  if (!r.trackPerspective && !r.trackPosition && !r.trackScale && !r.trackRotation)
    return std::unexpected(std::string("請至少選擇一個追蹤項目。"));
  if (r.initialCornerPin && !r.trackPerspective) return std::unexpected(std::string("透視四角追蹤框無效。"));
  // The corners are judged in analysis pixels because the limits on position and area are defined
  // in the pixels of the frame the tracker sees.
  if (r.initialCornerPin &&
      !valid_perspective_corners(pin_to_pixels(*r.initialCornerPin), kAnalysisWidth, kAnalysisHeight))
    return std::unexpected(std::string("透視四角追蹤框無效。"));
  return {};
}

std::expected<std::filesystem::path, std::string> canonical_video_path(std::string_view path) {
  const std::string text(trimmed(path));
  const std::filesystem::path candidate(text);
  if (text.empty() || !candidate.is_absolute()) return std::unexpected(std::string("像素追蹤需要完整的影片路徑。"));
  std::error_code error;
  // The overload taking an error code reports false instead of throwing, so an unreadable path
  // ends in the same "not found" message as a missing file.
  if (!std::filesystem::is_regular_file(candidate, error))
    return std::unexpected(fmt::format("找不到影片檔案：{}", text));
  auto canonical = std::filesystem::canonical(candidate, error);
  if (error) return std::unexpected(fmt::format("無法讀取影片路徑：{}", error.message()));
  return canonical;
}

std::expected<TrackingRect, std::string> region_to_rect(const PixelTrackingRegion& region) {
  // This check must come first: std::clamp passes NaN through, and converting NaN to an integer
  // below would be undefined.
  if (!std::isfinite(region.centerXPercent) || !std::isfinite(region.centerYPercent) ||
      !std::isfinite(region.widthPercent) || !std::isfinite(region.heightPercent))
    return std::unexpected(std::string("追蹤框選範圍無效。"));
  // The size is held to 4 to 80 percent of the frame and then to at least 12 by 10 pixels, so that
  // the trackers have some texture to match.
  const double width_percent = std::clamp(region.widthPercent, 4.0, 80.0);
  const double height_percent = std::clamp(region.heightPercent, 4.0, 80.0);
  const double width = std::max(12.0, round_half_away(width_percent / 100.0 * kAnalysisWidth));
  const double height = std::max(10.0, round_half_away(height_percent / 100.0 * kAnalysisHeight));
  const double cx = std::clamp(region.centerXPercent, 0.0, 100.0) / 100.0 * kAnalysisWidth;
  const double cy = std::clamp(region.centerYPercent, 0.0, 100.0) / 100.0 * kAnalysisHeight;
  // A box that would stick out is moved inside, not cropped. A centre at 0 percent gives a
  // negative left edge, which becomes 0, and the box keeps its full width.
  const double x = std::clamp(round_half_away(cx - width / 2.0), 0.0, kAnalysisWidth - width);
  const double y = std::clamp(round_half_away(cy - height / 2.0), 0.0, kAnalysisHeight - height);
  return TrackingRect{static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), static_cast<std::uint32_t>(width),
                      static_cast<std::uint32_t>(height)};
}

// Returns points in ascending offset order with one point per offset, also for backward runs,
// whose points arrive in descending order. Several analysed frames can round to the same timeline
// offset; the most confident one stays, and on a tie the one decoded later, which is why the sort
// must be stable.
std::vector<PixelTrackingPoint> sort_and_deduplicate_points(std::vector<PixelTrackingPoint> points) {
  std::stable_sort(points.begin(), points.end(),
                   [](const auto& a, const auto& b) { return a.frameOffset < b.frameOffset; });
  std::vector<PixelTrackingPoint> kept;
  kept.reserve(points.size());
  for (auto& point : points) {
    if (!kept.empty() && kept.back().frameOffset == point.frameOffset) {
      if (point.confidence >= kept.back().confidence) kept.back() = std::move(point);
    } else {
      kept.push_back(std::move(point));
    }
  }
  return kept;
}

PixelTrackingPlan plan_pixel_tracking(const PixelTrackingRequest& r) {
  PixelTrackingPlan plan;
  // An infinite rate is clamped to 60, but NaN passes through std::clamp unchanged, so the next
  // line replaces it with the default of 8.
  plan.rate = std::clamp(r.analysisFps.value_or(8.0), 2.0, 60.0);
  if (!std::isfinite(plan.rate)) plan.rate = 8.0;
  plan.radius = r.searchRadius ? std::clamp<std::uint32_t>(*r.searchRadius, 8, 72) : 28;
  plan.sourceSeconds = (r.sourceOutFrame - r.sourceInFrame) / r.sourceFps;
  plan.analysedSeconds = std::min(plan.sourceSeconds, kLongestRunSeconds);
  // Share of the source that is analysed; the offset range shrinks by the same share. With 240
  // seconds of source, 180 are analysed and the share is 0.75, so a forward run over offsets 0 to
  // 400 ends at 300.
  const double covered = std::clamp(plan.analysedSeconds / plan.sourceSeconds, 0.0, 1.0);
  const double start = r.timelineStartFrameOffset;
  const double end = r.timelineEndFrameOffset;
  const double span = covered * (end - start);
  if (r.direction == PixelTrackingDirection::forward) {
    plan.firstOffset = r.timelineStartFrameOffset;
    plan.lastOffset = static_cast<std::uint32_t>(std::min(end, std::max(start, round_half_away(start + span))));
    plan.startSeconds = r.sourceInFrame / r.sourceFps;
  } else {
    // A backward run starts at the end and keeps the part nearest to it. In the 240-second case
    // with offsets 0 to 400, the first offset becomes 100, and decoding starts 60 seconds after
    // the start of the source range.
    plan.firstOffset = static_cast<std::uint32_t>(std::min(end, std::max(start, round_half_away(end - span))));
    plan.lastOffset = r.timelineEndFrameOffset;
    plan.startSeconds = r.sourceOutFrame / r.sourceFps - plan.analysedSeconds;
  }
  const double wanted = std::ceil(plan.rate * plan.analysedSeconds);
  // When the run covers more than one offset, at least two frames are planned so that both ends of
  // the range get one; a single frame would mark one end alone.
  const double least = plan.firstOffset < plan.lastOffset ? 2.0 : 1.0;
  // Two counts are kept: `spreadFrameCount` is the number the whole stretch would need and sets
  // the spacing in time, while `frameCount` is what is really decoded after the cap.
  plan.spreadFrameCount = static_cast<std::uint32_t>(std::max(wanted, least));
  plan.frameCount = std::min(plan.spreadFrameCount, kMostFrames);
  return plan;
}

std::vector<std::string> decoder_arguments(const PixelTrackingPlan& plan, const std::filesystem::path& source,
                                           PixelTrackingDirection direction) {
  // The fixed size and the gray format, one byte per pixel, make each frame equally long, which
  // read_frame() depends on because raw video has no frame markers.
  std::string filter =
      fmt::format("fps={:.6f},scale={}:{}:flags=bilinear,format=gray", plan.rate, kAnalysisWidth, kAnalysisHeight);
  // Reversing comes after the rate filter, so frame 0 is the last one of the stretch. The filter
  // has to buffer the stretch before it can emit anything, so the first frame of a backward run
  // arrives late.
  if (direction == PixelTrackingDirection::backward) filter += ",reverse";
  // The seek and the duration stand before `-i` and therefore apply to the input. The frame limit
  // counts filtered frames, so on a capped backward run the frames nearest the end are the ones
  // kept.
  return {"-v",
          "error",
          "-nostdin",
          "-ss",
          fmt::format("{:.6f}", plan.startSeconds),
          "-t",
          fmt::format("{:.6f}", plan.analysedSeconds),
          "-i",
          source.string(),
          "-an",
          "-sn",
          "-vf",
          filter,
          "-frames:v",
          std::to_string(plan.frameCount),
          "-f",
          "rawvideo",
          "-pix_fmt",
          "gray",
          "pipe:1"};
}

std::uint32_t frame_offset_of(const PixelTrackingPlan& plan, PixelTrackingDirection direction, std::uint32_t index) {
  // Frame i was decoded i / rate seconds into the analysed stretch; the stretch spans the run's
  // offsets. When the frame cap cuts a long stretch short, the frames keep their own times.
  const double a = plan.firstOffset;
  // Offsets 0 to 300 with a spread of 1440 put index 0 at 0, index 720 at 150 and index 1439 at
  // 300; a backward run counts down from 300. With a spread of 10800 cut to 1800 frames, the last
  // index, 1799, lands at 50, not at 300. A spread of one frame skips the division, which would be
  // by zero.
  const double b = plan.lastOffset;
  const double along =
      plan.spreadFrameCount <= 1 ? 0.0 : static_cast<double>(index) / (plan.spreadFrameCount - 1.0) * (b - a);
  const double offset =
      direction == PixelTrackingDirection::forward ? round_half_away(a + along) : round_half_away(b - along);
  return static_cast<std::uint32_t>(std::clamp(offset, a, b));
}

// ---- registry ------------------------------------------------------------------------------------

CancelFlag register_cancellation(const std::string& id) {
  // Registering an id that is already present replaces its flag: from then on a cancel by that id
  // reaches the newer run, while the older run keeps its own flag.
  auto flag = std::make_shared<std::atomic<bool>>(false);
  std::lock_guard lock(registry_mutex());
  registry()[id] = flag;
  return flag;
}

// Erases the entry only if it still holds this run's flag. Without that comparison, an older run
// that ends late would remove the flag of a newer run with the same id and make it impossible to
// cancel.
void remove_cancellation(const std::string& id, const CancelFlag& flag) {
  std::lock_guard lock(registry_mutex());
  auto found = registry().find(id);
  if (found != registry().end() && found->second == flag) registry().erase(found);
}

// Returns whether a run with this id was registered, not whether it has stopped; the run notices
// the flag afterwards. A cancel that comes before registration returns false and is not
// remembered.
bool cancel_pixel_tracking(const std::string& id) {
  CancelFlag flag;
  {
    std::lock_guard lock(registry_mutex());
    auto found = registry().find(id);
    if (found == registry().end()) return false;
    flag = found->second;
  }
  flag->store(true);
  return true;
}

// ---- job -----------------------------------------------------------------------------------------

std::expected<PixelTrackingResult, std::string> analyze_pixel_tracking_blocking_with_cancel(
    const PixelTrackingRequest& request, const CancelFlag& cancel, const PixelTrackingObserver& observer) {
  if (auto valid = validate_request(request); !valid) return std::unexpected(valid.error());
  auto source = canonical_video_path(request.sourcePath);
  if (!source) return std::unexpected(source.error());
  const PixelTrackingPlan plan = plan_pixel_tracking(request);
  auto box = region_to_rect(request.region);
  if (!box) return std::unexpected(box.error());
  // Motion is measured from the centre of the rounded and shifted box, not from the requested
  // centre, so the first frame reads as no movement.
  const TrackPoint origin{box->x + box->width / 2.0, box->y + box->height / 2.0};

  auto spec = project::media_tools::command(project::media_tools::MediaTool::ffmpeg);
  if (!spec) return std::unexpected(spec.error());
  spec->args = decoder_arguments(plan, *source, request.direction);
  auto child = platform::ChildProcess::spawn(
      *spec, {.pipe_stdout = true, .pipe_stderr = true, .end_with_starting_thread = true});
  if (!child) return std::unexpected(fmt::format("無法啟動影像追蹤解碼：{}", child.error()));
  // From here on, each early return also kills and reaps the decoder and joins its threads,
  // through the destructor of `run`.
  DecoderRun run(std::move(*child));
  const int out_fd = run.child().stdout_fd();
  if (out_fd < 0) return std::unexpected(std::string("無法讀取影像追蹤畫格。"));
  if (run.child().stderr_fd() < 0) return std::unexpected(std::string("無法讀取影像追蹤錯誤資訊。"));
  if (observer.decoder_started) observer.decoder_started(run.child().pid());
  // Must start before the first frame is read, so that the decoder cannot block on its error
  // output while this thread waits for pixels.
  run.start_drain();
  // The check at the top of the frame loop cannot help while a read is blocked; killing the
  // decoder closes the pipe and wakes that read. A null flag means the run cannot be cancelled.
  if (cancel) run.start_watchdog(cancel);

  std::vector<std::uint8_t> frame(kAnalysisFrameBytes, 0);
  std::vector<PixelTrackingPoint> points;
  points.reserve(plan.frameCount);
  std::optional<TemplateTracker> template_tracker;
  std::optional<PerspectiveTracker> perspective_tracker;
  bool cancelled = false;
  for (std::uint32_t i = 0; i < plan.frameCount; ++i) {
    if (cancel && cancel->load()) {
      run.child().kill();
      cancelled = true;
      break;
    }
    std::string read_error;
    const ReadOutcome outcome = read_frame(out_fd, frame, read_error);
    // Fewer frames than planned is not an error, since the source may end early. A cancel that
    // stops the decoder between two frames also arrives here and is recognised after the loop.
    if (outcome == ReadOutcome::end) break;
    if (outcome == ReadOutcome::incomplete) {
      // A cancel that stopped the decoder mid-frame is a stop, not a broken stream.
      if (cancel && cancel->load()) {
        cancelled = true;
        break;
      }
      return std::unexpected(std::string("影片解碼產生了不完整的畫格。"));
    }
    if (outcome == ReadOutcome::failed) return std::unexpected(fmt::format("無法讀取影片畫格：{}", read_error));

    PixelTrackingPoint point;
    point.frameOffset = frame_offset_of(plan, request.direction, i);
    if (request.trackPerspective) {
      // The first frame builds the tracker and serves as its reference, so it reports the starting
      // corners at full confidence; later frames are measured by track().
      if (!perspective_tracker) {
        std::optional<CornerQuad> corners;
        if (request.initialCornerPin) corners = pin_to_pixels(*request.initialCornerPin);
        perspective_tracker.emplace(frame, kAnalysisWidth, kAnalysisHeight, *box, plan.radius, corners);
        point.cornerPin = quad_to_percent(perspective_tracker->corners());
        point.confidence = 1.0;
      } else {
        const auto answer = perspective_tracker->track(frame, kAnalysisWidth, kAnalysisHeight);
        point.cornerPin = quad_to_percent(answer.corners);
        point.confidence = answer.confidence;
      }
    } else {
      // These starting values stand for the first frame: no shift, scale 1 and no rotation.
      // Properties that were not requested keep the defaults of PixelTrackingPoint.
      TrackPoint centre = origin;
      double scale = 1.0;
      double rotation = 0.0;
      if (!template_tracker) {
        template_tracker.emplace(frame, kAnalysisWidth, *box, plan.radius, request.trackScale, request.trackRotation);
        point.confidence = 1.0;
      } else {
        const auto answer = template_tracker->track(frame, kAnalysisWidth, kAnalysisHeight);
        centre = {answer.box.x + answer.box.width / 2.0, answer.box.y + answer.box.height / 2.0};
        scale = answer.scale;
        rotation = answer.rotation;
        point.confidence = answer.confidence;
      }
      if (request.trackPosition) {
        // The shift is a percentage of the frame, so moving right by a tenth of the width gives
        // 10.
        point.xPercent = (centre.x - origin.x) / kAnalysisWidth * 100.0;
        point.yPercent = (centre.y - origin.y) / kAnalysisHeight * 100.0;
      }
      if (request.trackScale) point.scale = scale;
      if (request.trackRotation) point.rotationDegrees = rotation;
    }
    // Copied before the point is moved into the list, because the progress report below still
    // needs it.
    const double confidence = point.confidence;
    points.push_back(std::move(point));
    // Reports every fourth frame and the last planned one: with 10 frames, after frames 1, 5, 9
    // and 10. If the stream ends early, the last report can stay below the total.
    if (observer.progress && (i % 4 == 0 || i + 1 == plan.frameCount)) {
      observer.progress({request.requestId, i + 1, plan.frameCount,
                         static_cast<double>(i + 1) / static_cast<double>(plan.frameCount), confidence});
    }
    if (observer.frame_analysed) observer.frame_analysed(i + 1);
  }

  // Has to come before `drain_failed()` and `error_bytes()` are read, since it joins the thread
  // that writes them.
  const platform::ProcessResult status = run.finish();
  if (cancel && cancel->load()) cancelled = true;
  if (run.drain_failed()) return std::unexpected(std::string("無法讀取 FFmpeg 追蹤錯誤資訊。"));

  // The decoder's exit status decides the message only when no frame was analysed. Once there are
  // points they are returned, and a cancelled run with points is a success with `cancelled` set,
  // not an error.
  if (points.empty()) {
    if (cancelled) return std::unexpected(std::string("像素追蹤已取消。"));
    if (!status.succeeded()) {
      const std::string text = error_text(run.error_bytes());
      if (text.empty()) return std::unexpected(std::string("FFmpeg 無法解碼這段影片。"));
      return std::unexpected(fmt::format("FFmpeg 無法解碼這段影片：{}", text));
    }
    return std::unexpected(std::string("這段影片沒有可分析的畫格。"));
  }

  PixelTrackingResult result;
  result.points = sort_and_deduplicate_points(std::move(points));
  result.analysisFps = plan.rate;
  // The average is taken over the points left after merging duplicates. The list cannot be empty
  // here, so the division is valid.
  double sum = 0.0;
  for (const auto& point : result.points) sum += point.confidence;
  result.averageConfidence = sum / static_cast<double>(result.points.size());
  result.cancelled = cancelled;
  // One warning at most, the most important first: a stop hides the length limit, and the length
  // limit hides low confidence.
  if (cancelled)
    result.warning = fmt::format("已停止追蹤，保留 {} 個完成的分析點。", result.points.size());
  else if (plan.sourceSeconds > kLongestRunSeconds)
    result.warning =
        fmt::format("單次最長分析 {} 秒，已完成靠近目前影格的區段。", static_cast<int>(kLongestRunSeconds));
  else if (result.averageConfidence < kLowConfidence)
    result.warning = std::string("目標紋理較少或曾離開畫面，請改框選特徵更明顯的區域後重試。");
  return result;
}

// Start and end offsets come from the first and last point, so the points must already be sorted;
// an empty list gives 0 for both. `analyzedFrames` counts the kept points, which can be fewer than
// the frames decoded.
nlohmann::json to_json(const PixelTrackingResult& result) {
  nlohmann::json points = nlohmann::json::array();
  for (const auto& point : result.points) {
    points.push_back({{"frameOffset", point.frameOffset},
                      {"xPercent", point.xPercent},
                      {"yPercent", point.yPercent},
                      {"scale", point.scale},
                      {"rotationDegrees", point.rotationDegrees},
                      {"cornerPin", point.cornerPin ? corner_pin_json(*point.cornerPin) : nlohmann::json(nullptr)},
                      {"confidence", point.confidence}});
  }
  return {{"points", std::move(points)},
          {"analyzedFrames", result.points.size()},
          {"analysisFps", result.analysisFps},
          {"analysisWidth", kAnalysisWidth},
          {"analysisHeight", kAnalysisHeight},
          {"averageConfidence", result.averageConfidence},
          {"startFrameOffset", result.points.empty() ? 0 : result.points.front().frameOffset},
          {"endFrameOffset", result.points.empty() ? 0 : result.points.back().frameOffset},
          {"cancelled", result.cancelled},
          {"warning", result.warning ? nlohmann::json(*result.warning) : nlohmann::json(nullptr)}};
}

nlohmann::json to_json(const PixelTrackingProgress& progress) {
  return {{"requestId", progress.requestId},
          {"completedFrames", progress.completedFrames},
          {"totalFrames", progress.totalFrames},
          {"progress", progress.progress},
          {"confidence", progress.confidence}};
}

std::expected<void, std::string> register_pixel_tracking_commands(platform::CallHandlerTable& table) {
  auto analyze =
      table.set_handler("analyze_pixel_tracking",
                        [](const platform::CommandCall& call) -> std::expected<platform::CallAnswer, std::string> {
                          // Parsing comes before registration, so a malformed request leaves
                          // nothing in the registry to clean up.
                          auto request = parse_pixel_tracking_request(call.json("request"));
                          if (!request)
                            return std::unexpected(fmt::format(
                                "invalid args `request` for command `analyze_pixel_tracking`: {}", request.error()));
                          // The analysis blocks this handler until it is finished, so a cancel has
                          // to arrive on another thread, where it finds the flag by request id.
                          const CancelFlag cancel = register_cancellation(request->requestId);
                          platform::ShellApp* shell = call.shell();
                          PixelTrackingObserver observer;
                          // Without a shell there is nobody to send progress to, and the empty
                          // callback makes the job skip its reports.
                          if (shell) {
                            observer.progress = [shell](const PixelTrackingProgress& progress) {
                              shell->emit(std::string(app::events::pixel_tracking_progress), to_json(progress));
                            };
                          }
                          std::expected<PixelTrackingResult, std::string> result = std::unexpected(std::string());
                          try {
                            result = analyze_pixel_tracking_blocking_with_cancel(*request, cancel, observer);
                          } catch (...) {
                            remove_cancellation(request->requestId, cancel);
                            throw;
                          }
                          remove_cancellation(request->requestId, cancel);
                          if (!result) return std::unexpected(std::move(result.error()));
                          return platform::CallAnswer(to_json(*result));
                        });
  // If the first handler cannot be registered, its error is returned and the cancel command is not
  // registered either.
  if (!analyze) return analyze;
  return table.set_handler("cancel_pixel_tracking",
                           [](const platform::CommandCall& call) -> std::expected<platform::CallAnswer, std::string> {
                             return platform::CallAnswer(nlohmann::json(cancel_pixel_tracking(call.text("requestId"))));
                           });
}

}  // namespace korvel::preview
