#pragma once

#include "platform/shell/command_call.h"
#include "platform/system/process.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The reframe analysis job behind `analyze_reframe_subjects`: runs the framing analyser over one
// stretch of a local video, reads its JSON lines (people, faces, salient regions, cuts) and its
// PROGRESS / ERROR lines, and answers one result. A job can be stopped by
// `cancel_reframe_analysis` with the page's request id.
namespace korvel::preview::reframe_analysis {

// The argument `request` of `analyze_reframe_subjects`.
struct ReframeAnalysisRequest {
  std::string requestId;
  std::string sourcePath;
  double startSeconds = 0.0;
  double durationSeconds = 0.0;
  std::optional<double> sampleFps;  // samples a second; 5 when missing
  bool detectShotChanges = false;
};

// Reads a request as the page sends it; a missing or mistyped key answers why.
[[nodiscard]] std::expected<ReframeAnalysisRequest, std::string> parse_request(const nlohmann::json& value);

// One detector box in frame-normalised coordinates (origin top left) with its confidence.
struct ReframeBox {
  double x = 0.0;
  double y = 0.0;
  double w = 0.0;
  double h = 0.0;
  double c = 0.0;
};

struct ReframeSample {
  double t = 0.0;
  std::vector<ReframeBox> people;
  std::vector<ReframeBox> faces;
  std::vector<ReframeBox> salient;
};

struct ReframeAnalysisResult {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  double analyzedDurationSeconds = 0.0;
  std::vector<ReframeSample> samples;
  std::vector<double> shotChanges;
  std::optional<std::string> warning;
};

[[nodiscard]] nlohmann::json to_json(const ReframeAnalysisResult& result);

// One line of the analyser's standard output as this side reads it.
struct HelperLine {
  std::string type;
  std::optional<double> t;
  std::optional<std::uint32_t> width;
  std::optional<std::uint32_t> height;
  std::vector<ReframeBox> people;
  std::vector<ReframeBox> faces;
  std::vector<ReframeBox> salient;
};
// Nothing when the line is not such an object (a box without one of its five numbers included).
[[nodiscard]] std::optional<HelperLine> parse_helper_line(std::string_view line);

// The source path made canonical, or the message that says why it cannot be analysed. A path that
// is empty or relative answers `relative_message`.
[[nodiscard]] std::expected<std::filesystem::path, std::string> canonical_video_path(
    std::string_view path, std::string_view relative_message = "構圖分析需要本機絕對路徑。");
// The analyser: `framescout` in the program's tool folder, else the copy the build made.
[[nodiscard]] std::optional<std::filesystem::path> helper_executable();

// What the analysis will run with, worked out from a request.
struct ReframePlan {
  double analyzedSeconds = 0.0;  // the duration, capped at 1200
  double sampleFps = 5.0;        // clamped to 1..15
  std::optional<std::string> warning;
};
[[nodiscard]] ReframePlan plan_analysis(const ReframeAnalysisRequest& request);
// The analyser's arguments (after the program).
[[nodiscard]] std::vector<std::string> helper_arguments(const ReframeAnalysisRequest& request, const ReframePlan& plan,
                                                        const std::filesystem::path& source);

// One running job as the registry, the command and the job itself share it. The child sits in the
// slot while it runs; a cancel sets the flag and kills whatever child the slot holds.
struct RunningJob {
  std::mutex child_mutex;
  std::optional<platform::ChildProcess> child;
  std::mutex flag_mutex;
  bool cancelled = false;
};
using JobHandle = std::shared_ptr<RunningJob>;

// The process-wide registry of running jobs by request id. Any thread.
// A fresh entry under `id`, replacing one already there.
[[nodiscard]] JobHandle register_job(const std::string& id);
// Removes the entry under `id`, whatever it holds now.
void unregister_job(const std::string& id);
// Marks the job under `id` cancelled and kills its analyser when started; false when none runs.
[[nodiscard]] bool cancel_reframe_analysis(const std::string& id);
[[nodiscard]] bool is_cancelled(const RunningJob& job);

// Receives each progress payload {requestId, stage, progress}; called from the job's threads.
using ProgressSink = std::function<void(const nlohmann::json&)>;

// The whole job on the calling thread (a worker of the blocking pool). The analyser and the job's
// own thread have ended when it returns, on every path.
[[nodiscard]] std::expected<ReframeAnalysisResult, std::string> analyze_blocking(const ReframeAnalysisRequest& request,
                                                                                 RunningJob& job,
                                                                                 const ProgressSink& progress);

// Sets the handlers of `analyze_reframe_subjects` (worker pool; progress to every window) and
// `cancel_reframe_analysis`.
[[nodiscard]] std::expected<void, std::string> register_reframe_analysis_commands(platform::CallHandlerTable& table);

}  // namespace korvel::preview::reframe_analysis
