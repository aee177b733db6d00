#pragma once

#include "platform/shell/command_call.h"
#include "preview/perspective_tracker.h"
#include "preview/template_tracker.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The pixel tracking job behind `analyze_pixel_tracking`: follows a box, or the four corners of a
// plane, through a stretch of a source video. FFmpeg decodes the stretch as small gray frames on a
// pipe; the template or perspective tracker reads each one; the samples come back in percent of the
// frame, placed on the clip's frame offsets. A job can be stopped by `cancel_pixel_tracking`.
namespace korvel::preview {

// Every frame the trackers see is this size, one byte of luma a pixel.
inline constexpr std::uint32_t kAnalysisWidth = 320;
inline constexpr std::uint32_t kAnalysisHeight = 180;
inline constexpr std::size_t kAnalysisFrameBytes = std::size_t{kAnalysisWidth} * kAnalysisHeight;

struct PixelTrackingCoordinate {
  double xPercent = 0.0;
  double yPercent = 0.0;
};

// Corners in percent of the frame: top-left, top-right, bottom-right, bottom-left.
using PixelTrackingCornerPin = std::array<PixelTrackingCoordinate, 4>;

struct PixelTrackingRegion {
  double centerXPercent = 0.0;
  double centerYPercent = 0.0;
  double widthPercent = 0.0;
  double heightPercent = 0.0;
};

enum class PixelTrackingDirection { forward, backward };

// The argument `request` of `analyze_pixel_tracking`.
struct PixelTrackingRequest {
  std::string requestId;
  std::string sourcePath;
  double sourceInFrame = 0.0;
  double sourceOutFrame = 0.0;
  double sourceFps = 0.0;
  std::uint32_t timelineDurationFrames = 0;
  std::uint32_t timelineStartFrameOffset = 0;
  std::uint32_t timelineEndFrameOffset = 0;
  PixelTrackingDirection direction = PixelTrackingDirection::forward;
  bool trackPosition = false;
  bool trackScale = false;
  bool trackRotation = false;
  bool trackPerspective = false;
  std::optional<PixelTrackingCornerPin> initialCornerPin;
  PixelTrackingRegion region;
  std::optional<double> analysisFps;
  std::optional<std::uint32_t> searchRadius;
};

// Reads a request as the page sends it; a missing or mistyped key answers why (the bridge's
// argument refusal wording, without its prefix).
[[nodiscard]] std::expected<PixelTrackingRequest, std::string> parse_pixel_tracking_request(
    const nlohmann::json& value);

struct PixelTrackingPoint {
  std::uint32_t frameOffset = 0;
  double xPercent = 0.0;
  double yPercent = 0.0;
  double scale = 1.0;
  double rotationDegrees = 0.0;
  std::optional<PixelTrackingCornerPin> cornerPin;
  double confidence = 0.0;
};

struct PixelTrackingProgress {
  std::string requestId;
  std::uint32_t completedFrames = 0;
  std::uint32_t totalFrames = 0;
  double progress = 0.0;
  double confidence = 0.0;
};

struct PixelTrackingResult {
  std::vector<PixelTrackingPoint> points;
  double analysisFps = 0.0;
  double averageConfidence = 0.0;
  bool cancelled = false;
  std::optional<std::string> warning;
};

[[nodiscard]] nlohmann::json to_json(const PixelTrackingResult& result);
[[nodiscard]] nlohmann::json to_json(const PixelTrackingProgress& progress);

// The shared stop flag of one running job.
using CancelFlag = std::shared_ptr<std::atomic<bool>>;

// The process-wide registry of running jobs by request id. Any thread.
// A new flag under `id`; a flag already stored under it is replaced.
[[nodiscard]] CancelFlag register_cancellation(const std::string& id);
// Removes the entry of `id` when it still holds `flag` (a newer job under the same id keeps its own).
void remove_cancellation(const std::string& id, const CancelFlag& flag);
// Sets the flag of the job running under `id`; false when none runs.
[[nodiscard]] bool cancel_pixel_tracking(const std::string& id);

[[nodiscard]] std::expected<void, std::string> validate_request(const PixelTrackingRequest& request);
[[nodiscard]] std::expected<std::filesystem::path, std::string> canonical_video_path(std::string_view path);
[[nodiscard]] std::expected<TrackingRect, std::string> region_to_rect(const PixelTrackingRegion& region);
// Sorted by frame offset, one sample an offset: of equal offsets the later wins on equal or greater
// confidence.
[[nodiscard]] std::vector<PixelTrackingPoint> sort_and_deduplicate_points(std::vector<PixelTrackingPoint> points);

// What one run analyses, worked out from the request.
struct PixelTrackingPlan {
  double rate = 8.0;              // analysed frames a second of source time
  std::uint32_t radius = 28;      // search radius, analysis pixels
  double sourceSeconds = 0.0;     // length of the requested stretch
  double analysedSeconds = 0.0;   // at most 180
  double startSeconds = 0.0;      // where decoding starts
  std::uint32_t firstOffset = 0;  // the run covers clip offsets firstOffset..lastOffset
  std::uint32_t lastOffset = 0;
  std::uint32_t frameCount = 0;        // frames asked of the decoder (at most 1800)
  std::uint32_t spreadFrameCount = 0;  // frames the analysed stretch holds at the rate, uncapped
};
[[nodiscard]] PixelTrackingPlan plan_pixel_tracking(const PixelTrackingRequest& request);
// The decoder's arguments (after the program) for a plan.
[[nodiscard]] std::vector<std::string> decoder_arguments(const PixelTrackingPlan& plan,
                                                         const std::filesystem::path& source,
                                                         PixelTrackingDirection direction);
// The clip frame offset of analysed frame `index`: frames sit at their time in the analysed stretch.
[[nodiscard]] std::uint32_t frame_offset_of(const PixelTrackingPlan& plan, PixelTrackingDirection direction,
                                            std::uint32_t index);

// Who hears of a job while it runs: progress events, and the decoder's process id once started.
struct PixelTrackingObserver {
  std::function<void(const PixelTrackingProgress&)> progress;
  std::function<void(int)> decoder_started;
  std::function<void(std::uint32_t)> frame_analysed;  // frames analysed so far
};

// The job itself, on the calling thread. The decoder and the job's own threads have ended when it
// returns, on every path.
[[nodiscard]] std::expected<PixelTrackingResult, std::string> analyze_pixel_tracking_blocking_with_cancel(
    const PixelTrackingRequest& request, const CancelFlag& cancel, const PixelTrackingObserver& observer = {});

// Sets the handlers of `analyze_pixel_tracking` (worker pool; progress to every window) and
// `cancel_pixel_tracking`.
[[nodiscard]] std::expected<void, std::string> register_pixel_tracking_commands(platform::CallHandlerTable& table);

}  // namespace korvel::preview
