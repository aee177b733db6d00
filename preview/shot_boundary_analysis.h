#pragma once

#include "platform/shell/command_call.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Hard cuts inside one stretch of a local video, behind `analyze_shot_boundaries`: FFmpeg's scene
// change detector runs over the stretch at a small width and its log is read from standard error.
// No progress and no cancel: a request runs to its end, at most 60 s of footage.
namespace korvel::preview::shot_boundary_analysis {

inline constexpr std::uint32_t kAnalysisWidth = 320;

// The argument `request` of `analyze_shot_boundaries`.
struct ShotBoundaryAnalysisRequest {
  std::string sourcePath;
  double startSeconds = 0.0;
  double durationSeconds = 0.0;
  std::optional<double> threshold;  // 10 when missing
};

[[nodiscard]] std::expected<ShotBoundaryAnalysisRequest, std::string> parse_request(const nlohmann::json& value);

// One detected cut: seconds from the range start and the detector's scene score.
struct ShotBoundaryPoint {
  double timeSeconds = 0.0;
  double score = 0.0;
};

struct ShotBoundaryAnalysisResult {
  std::vector<ShotBoundaryPoint> boundaries;
  double threshold = 10.0;
  double analyzedDurationSeconds = 0.0;
  std::optional<std::string> warning;
};

[[nodiscard]] nlohmann::json to_json(const ShotBoundaryAnalysisResult& result);

// The detector's cuts in the text of FFmpeg's standard error, in log order.
[[nodiscard]] std::vector<ShotBoundaryPoint> parse_scdet_output(std::string_view text);

// What a request runs with: the threshold clamped to 8..14, the length capped at 60 s.
struct ShotBoundaryPlan {
  double threshold = 10.0;
  double analyzedSeconds = 0.0;
  std::optional<std::string> warning;
};
[[nodiscard]] ShotBoundaryPlan plan_analysis(const ShotBoundaryAnalysisRequest& request);
// FFmpeg's arguments (after the program) for a plan.
[[nodiscard]] std::vector<std::string> ffmpeg_arguments(const ShotBoundaryAnalysisRequest& request,
                                                        const ShotBoundaryPlan& plan, const std::string& source);
// The detail of a failed run: its last non-blank standard-error line, at most 240 characters.
[[nodiscard]] std::string failure_detail(std::string_view stderr_text);

// The whole job on the calling thread (a worker of the blocking pool).
[[nodiscard]] std::expected<ShotBoundaryAnalysisResult, std::string> analyze_shot_boundaries_blocking(
    const ShotBoundaryAnalysisRequest& request);

// Sets the handler of `analyze_shot_boundaries` (worker pool).
[[nodiscard]] std::expected<void, std::string> register_shot_boundary_commands(platform::CallHandlerTable& table);

}  // namespace korvel::preview::shot_boundary_analysis
