/*
 * Runs FFmpeg's scene change filter over one stretch of a local video and turns the log into a
 * JSON list of cuts. A command passes through parsing, validation, a plan with the limits applied,
 * the FFmpeg run and the reading of its standard error; the first step that fails ends the request
 * with its error text. Validation must come before the plan, because the plan caps a long stretch
 * but does not reject a negative or non-finite one. Nothing is kept between requests.
 */
#include "preview/shot_boundary_analysis.h"

#include "platform/system/process.h"
#include "platform/system/text.h"
#include "preview/reframe_analysis.h"
#include "project/media_tools.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace korvel::preview::shot_boundary_analysis {
namespace {

constexpr double kLongestSeconds = 60.0;
constexpr std::size_t kLongestDetail = 240;
constexpr std::string_view kScoreKey = "lavfi.scd.score:";
constexpr std::string_view kTimeKey = "lavfi.scd.time:";

std::string mistyped(std::string_view key, const nlohmann::json& value, std::string_view expected) {
  return fmt::format("invalid type for `{}`: {}, expected {}", key, value.type_name(), expected);
}

// Integers and fractions both pass, so 5 and 5.0 read the same. A null is a wrong type here,
// unlike the optional threshold in parse_request, where it counts as missing.
std::expected<double, std::string> read_number(const nlohmann::json& record, std::string_view key) {
  auto found = record.find(key);
  if (found == record.end()) return std::unexpected(fmt::format("missing field `{}`", key));
  if (!found->is_number()) return std::unexpected(mistyped(key, *found, "f64"));
  return found->get<double>();
}

std::string_view trim_commas(std::string_view text) {
  while (!text.empty() && text.back() == ',') text.remove_suffix(1);
  return text;
}

// The text up to its first Unicode white-space character.
std::string_view first_word(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    // A length of 0 would leave the loop standing still, so each round moves at least one byte.
    const std::size_t length = std::max<std::size_t>(1, platform::utf8_sequence_length(text, at));
    // A character that trims away to nothing is white space, so this stops at exactly what
    // platform::trim treats as white space.
    if (platform::trim(text.substr(at, length)).empty()) break;
    at += length;
  }
  return text.substr(0, at);
}

// The first `limit` characters of valid UTF-8 text.
std::string first_characters(std::string_view text, std::size_t limit) {
  // Steps over whole characters so the cut never splits a multi-byte sequence. The limit counts
  // characters, not bytes: 240 three-byte characters make 720 bytes.
  std::size_t at = 0;
  for (std::size_t count = 0; at < text.size() && count < limit; ++count)
    at += std::max<std::size_t>(1, platform::utf8_sequence_length(text, at));
  return std::string(text.substr(0, at));
}

}  // namespace

std::expected<ShotBoundaryAnalysisRequest, std::string> parse_request(const nlohmann::json& value) {
  if (!value.is_object()) return std::unexpected(mistyped("request", value, "struct ShotBoundaryAnalysisRequest"));
  ShotBoundaryAnalysisRequest request;
  auto path = value.find("sourcePath");
  if (path == value.end()) return std::unexpected(std::string("missing field `sourcePath`"));
  if (!path->is_string()) return std::unexpected(mistyped("sourcePath", *path, "a string"));
  request.sourcePath = path->get<std::string>();
  auto start = read_number(value, "startSeconds");
  if (!start) return std::unexpected(start.error());
  request.startSeconds = *start;
  auto duration = read_number(value, "durationSeconds");
  if (!duration) return std::unexpected(duration.error());
  request.durationSeconds = *duration;
  // A missing threshold and an explicit null both leave the optional empty, and plan_analysis then
  // puts in the default.
  if (auto threshold = value.find("threshold"); threshold != value.end() && !threshold->is_null()) {
    if (!threshold->is_number()) return std::unexpected(mistyped("threshold", *threshold, "f64"));
    request.threshold = threshold->get<double>();
  }
  return request;
}

nlohmann::json to_json(const ShotBoundaryAnalysisResult& result) {
  nlohmann::json boundaries = nlohmann::json::array();
  for (const auto& point : result.boundaries) {
    nlohmann::json entry = nlohmann::json::object();
    entry["timeSeconds"] = point.timeSeconds;
    entry["score"] = point.score;
    boundaries.push_back(std::move(entry));
  }
  nlohmann::json out = nlohmann::json::object();
  out["boundaries"] = std::move(boundaries);
  out["threshold"] = result.threshold;
  out["analyzedDurationSeconds"] = result.analyzedDurationSeconds;
  out["analysisWidth"] = kAnalysisWidth;
  // The key is written even without a warning, as null, so readers find the same fields in each
  // answer.
  out["warning"] = result.warning ? nlohmann::json(*result.warning) : nlohmann::json(nullptr);
  return out;
}

// A line holding "lavfi.scd.score: 12.5, lavfi.scd.time: 3.2" becomes the point {3.2, 12.5}. A
// line is passed over when the time key does not follow the score key or when either number does
// not parse, so other log output may surround the reports.
std::vector<ShotBoundaryPoint> parse_scdet_output(std::string_view text) {
  std::vector<ShotBoundaryPoint> points;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The last line may lack its line break; the rest is then emptied, which ends the loop after
    // this round.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);

    const auto score_at = line.find(kScoreKey);
    if (score_at == std::string_view::npos) continue;
    std::string_view part = line.substr(score_at + kScoreKey.size());
    // Cuts the text at a second score key, so that a score is never paired with the time of a
    // later report. Without a second key, find gives npos and the text stays whole.
    part = part.substr(0, part.find(kScoreKey));
    const auto time_at = part.find(kTimeKey);
    if (time_at == std::string_view::npos) continue;
    // Trimmed again after the commas, because a space may stand before one: " 12.5 , " goes to
    // "12.5 ,", then "12.5 ", then "12.5".
    const std::string_view score_text = platform::trim(trim_commas(platform::trim(part.substr(0, time_at))));
    const std::string_view after = part.substr(time_at + kTimeKey.size());
    // Leading white space goes, then the first word is the time.
    std::size_t skip = 0;
    while (skip < after.size()) {
      const std::size_t length = std::max<std::size_t>(1, platform::utf8_sequence_length(after, skip));
      if (!platform::trim(after.substr(skip, length)).empty()) break;
      skip += length;
    }
    const std::string_view time_text = trim_commas(first_word(after.substr(skip)));
    const auto score = platform::parse_decimal(score_text);
    const auto time = platform::parse_decimal(time_text);
    if (!score || !time || !std::isfinite(*score) || !std::isfinite(*time) || *time < 0) continue;
    // Reports less than 0.0001 s apart count as one cut, and the first keeps its score: after 3.2,
    // a report at 3.20005 is dropped. Only the last kept point is compared, so repeats must follow
    // one another in the log.
    if (!points.empty() && std::abs(points.back().timeSeconds - *time) < 0.0001) continue;
    points.push_back({*time, *score});
  }
  return points;
}

ShotBoundaryPlan plan_analysis(const ShotBoundaryAnalysisRequest& request) {
  ShotBoundaryPlan plan;
  const double threshold = request.threshold.value_or(10.0);
  // NaN is tested first because std::clamp would hand it through. Otherwise 5 becomes 8 and 20
  // becomes 14.
  plan.threshold = std::isnan(threshold) ? 10.0 : std::clamp(threshold, 8.0, 14.0);
  plan.analyzedSeconds = std::min(request.durationSeconds, kLongestSeconds);
  // A 90 s request is planned as 60 s with a warning; one of exactly 60 s gets none.
  if (request.durationSeconds > kLongestSeconds)
    plan.warning =
        fmt::format("單次最多分析 {} 秒；較長字幕只分析前段，仍需人工播放複查。", static_cast<int>(kLongestSeconds));
  return plan;
}

std::vector<std::string> ffmpeg_arguments(const ShotBoundaryAnalysisRequest& request, const ShotBoundaryPlan& plan,
                                          const std::string& source) {
  // A height of -2 keeps the picture's proportions and rounds to an even number, which yuv420p
  // needs. With sc_pass=1 only the frames at a scene change go on to the metadata filter.
  const std::string filter =
      fmt::format("scale={}:-2:flags=bilinear,format=yuv420p,scdet=threshold={:.3f}:sc_pass=1,metadata=mode=print",
                  kAnalysisWidth, plan.threshold);
  // With -ss ahead of -i the seek is done on the input and timestamps restart near zero, so the
  // reported times count from the range start. The null output discards the frames, since only the
  // log is wanted.
  return {"-hide_banner", "-nostdin", "-ss",  fmt::format("{:.6f}", request.startSeconds),
          "-i",           source,     "-t",   fmt::format("{:.6f}", plan.analyzedSeconds),
          "-an",          "-sn",      "-dn",  "-vf",
          filter,         "-f",       "null", "-"};
}

std::string failure_detail(std::string_view stderr_text) {
  // first_characters below relies on valid UTF-8, so broken bytes are replaced before the text is
  // cut.
  const std::string text = platform::utf8_lossy(stderr_text);
  std::string_view rest(text);
  while (!rest.empty()) {
    // Walks back from the end. For "a\nb\n" the first piece is empty and is skipped, and the
    // second gives "b".
    const auto cut = rest.rfind('\n');
    std::string_view line = cut == std::string_view::npos ? rest : rest.substr(cut + 1);
    rest = cut == std::string_view::npos ? std::string_view{} : rest.substr(0, cut);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string_view trimmed = platform::trim(line);
    if (!trimmed.empty()) return first_characters(trimmed, kLongestDetail);
  }
  return "FFmpeg 沒有回傳可讀錯誤";
}

std::expected<ShotBoundaryAnalysisResult, std::string> analyze_shot_boundaries_blocking(
    const ShotBoundaryAnalysisRequest& request) {
  auto source = reframe_analysis::canonical_video_path(request.sourcePath, "影片剪接點分析需要本機絕對路徑。");
  if (!source) return std::unexpected(source.error());
  if (!std::isfinite(request.startSeconds) || request.startSeconds < 0)
    return std::unexpected(std::string("分析起點必須是有效的非負秒數。"));
  if (!std::isfinite(request.durationSeconds) || !(request.durationSeconds > 0))
    return std::unexpected(std::string("分析範圍必須大於 0 秒。"));
  const ShotBoundaryPlan plan = plan_analysis(request);
  auto spec = project::media_tools::command(project::media_tools::MediaTool::ffmpeg);
  if (!spec) return std::unexpected(spec.error());
  // FFmpeg gets the canonical path returned by the check, not the text from the request.
  spec->args = ffmpeg_arguments(request, plan, source->string());
  auto run = platform::run_process(*spec);
  if (!run) return std::unexpected(fmt::format("無法啟動影片剪接點分析：{}", run.error()));
  if (!run->succeeded())
    return std::unexpected(fmt::format("影片剪接點分析失敗：{}", failure_detail(run->stderr_text)));
  ShotBoundaryAnalysisResult result;
  result.boundaries = parse_scdet_output(platform::utf8_lossy(run->stderr_text));
  result.threshold = plan.threshold;
  // This is the planned length, not a measured one: asking for 40 s where only 10 s of video
  // remain still reports 40.
  result.analyzedDurationSeconds = plan.analyzedSeconds;
  result.warning = plan.warning;
  return result;
}

std::expected<void, std::string> register_shot_boundary_commands(platform::CallHandlerTable& table) {
  return table.set_handler(
      "analyze_shot_boundaries",
      [](const platform::CommandCall& call) -> std::expected<platform::CallAnswer, std::string> {
        // Only errors in the request's shape get the "invalid args" prefix; errors from the
        // analysis itself are passed on unchanged.
        auto request = parse_request(call.json("request"));
        if (!request)
          return std::unexpected(
              fmt::format("invalid args `request` for command `analyze_shot_boundaries`: {}", request.error()));
        auto result = analyze_shot_boundaries_blocking(*request);
        if (!result) return std::unexpected(std::move(result.error()));
        return platform::CallAnswer(to_json(*result));
      });
}

}  // namespace korvel::preview::shot_boundary_analysis
