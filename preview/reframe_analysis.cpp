/*
 * Runs an external analyser over one stretch of a video and gathers its output lines into a single
 * JSON answer. A request is parsed and registered under its id, then checked, planned and handed
 * to a child process kept in the job's slot. The calling thread reads JSON lines from standard
 * output while a second thread reads progress and error lines. A cancel reaches the job through
 * the registry and shares its flag and slot, each under its own mutex. The child is waited for and
 * the reader joined before the outcome is chosen: cancelled, success or failure.
 */
#include "preview/reframe_analysis.h"

#include "app/bridge/event_table.h"
#include "platform/shell/shell_app.h"
#include "platform/system/text.h"
#include "project/media_tools.h"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <map>
#include <system_error>
#include <thread>

namespace korvel::preview::reframe_analysis {
namespace {

// In seconds, so 20 minutes. plan_analysis also derives the minutes in its warning from this
// value.
constexpr double kLongestSeconds = 1200.0;
// Seconds at either end of the analysed stretch in which a reported cut is dropped.
constexpr double kCutMargin = 0.05;
constexpr std::size_t kReadChunk = 8192;
// A line longer than this is skipped (its bytes are still read, so the analyser never stalls).
constexpr std::size_t kLongestLine = 4 * 1024 * 1024;

// ---- request keys -------------------------------------------------------------------------------

std::string missing(std::string_view key) { return fmt::format("missing field `{}`", key); }

// Names the type found as well as the one wanted: a string under startSeconds reads "string,
// expected f64".
std::string mistyped(std::string_view key, const nlohmann::json& value, std::string_view expected) {
  return fmt::format("invalid type for `{}`: {}, expected {}", key, value.type_name(), expected);
}

// A key holding null counts as mistyped, not missing. Integers are accepted and converted to
// double.
std::expected<double, std::string> read_number(const nlohmann::json& record, std::string_view key) {
  auto found = record.find(key);
  if (found == record.end()) return std::unexpected(missing(key));
  if (!found->is_number()) return std::unexpected(mistyped(key, *found, "f64"));
  return found->get<double>();
}

std::expected<std::string, std::string> read_text(const nlohmann::json& record, std::string_view key) {
  auto found = record.find(key);
  if (found == record.end()) return std::unexpected(missing(key));
  if (!found->is_string()) return std::unexpected(mistyped(key, *found, "a string"));
  return found->get<std::string>();
}

// ---- analyser lines -----------------------------------------------------------------------------

std::optional<std::uint32_t> read_u32(const nlohmann::json& value) {
  // The range is compared at 64 bits before narrowing, so 4294967296 gives nothing instead of
  // wrapping to 0. Negative numbers and floating values such as 1920.0 also give nothing.
  if (value.is_number_unsigned() && value.get<std::uint64_t>() <= UINT32_MAX)
    return static_cast<std::uint32_t>(value.get<std::uint64_t>());
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0 && value.get<std::int64_t>() <= UINT32_MAX)
    return static_cast<std::uint32_t>(value.get<std::int64_t>());
  return std::nullopt;
}

// A list of boxes; nothing when the value is not a list of complete boxes.
std::optional<std::vector<ReframeBox>> read_boxes(const nlohmann::json& line, std::string_view key) {
  auto found = line.find(key);
  // An absent or null list means no boxes and is valid; only a value of the wrong shape returns
  // nullopt, which makes parse_helper_line reject the whole line.
  if (found == line.end() || found->is_null()) return std::vector<ReframeBox>{};
  if (!found->is_array()) return std::nullopt;
  std::vector<ReframeBox> boxes;
  boxes.reserve(found->size());
  for (const auto& entry : *found) {
    if (!entry.is_object()) return std::nullopt;
    double values[5] = {};
    // The order must match the fields of ReframeBox, because the values are passed on by position
    // below.
    constexpr std::string_view keys[5] = {"x", "y", "w", "h", "c"};
    for (std::size_t i = 0; i < 5; ++i) {
      auto value = entry.find(keys[i]);
      if (value == entry.end() || !value->is_number()) return std::nullopt;
      values[i] = value->get<double>();
    }
    boxes.push_back({values[0], values[1], values[2], values[3], values[4]});
  }
  return boxes;
}

// Reads a descriptor to its end, handing over each line without its line feed. Lines that are not
// valid UTF-8 are skipped and reading goes on, so the writer is always drained.
void read_lines(int fd, const std::function<void(std::string_view)>& on_line) {
  // Holds the unfinished line between reads. If one read ends in the middle of a line, its first
  // part waits here until a later read brings the line feed.
  std::string pending;
  bool overlong = false;
  char buffer[kReadChunk];
  auto deliver = [&](std::string_view line) {
    // Accepts lines ending in a carriage return and line feed as well.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (platform::is_valid_utf8(line)) on_line(line);
  };
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    // A signal interrupted the read before any data arrived; the pipe is still good, so try again.
    if (got < 0 && errno == EINTR) continue;
    // Zero is the end of the stream. Any other read error also ends the loop, and what is pending
    // is still delivered below.
    if (got <= 0) break;
    std::string_view chunk(buffer, static_cast<std::size_t>(got));
    while (!chunk.empty()) {
      const auto end = chunk.find('\n');
      // Without a line feed, end is npos and substr yields the rest of the chunk.
      const std::string_view piece = chunk.substr(0, end);
      if (!overlong) {
        pending.append(piece);
        // Tested after each append, so pending exceeds the limit by at most one read chunk before
        // it is emptied. From then on the pieces of this line are discarded until its line feed.
        if (pending.size() > kLongestLine) {
          overlong = true;
          pending.clear();
        }
      }
      if (end == std::string_view::npos) break;
      if (!overlong) deliver(pending);
      // Both are reset at every line feed, so a skipped line does not affect the one after it.
      pending.clear();
      overlong = false;
      chunk.remove_prefix(end + 1);
    }
  }
  // The last line may end with the stream instead of a line feed.
  if (!overlong && !pending.empty()) deliver(pending);
}

nlohmann::json box_json(const ReframeBox& box) {
  return {{"x", box.x}, {"y", box.y}, {"w", box.w}, {"h", box.h}, {"c", box.c}};
}

nlohmann::json boxes_json(const std::vector<ReframeBox>& boxes) {
  // Starts as an explicit array so that an empty list is sent as [] and not as null.
  nlohmann::json out = nlohmann::json::array();
  for (const auto& box : boxes) out.push_back(box_json(box));
  return out;
}

nlohmann::json progress_json(const std::string& id, std::string_view stage, double value) {
  return {{"requestId", id}, {"stage", stage}, {"progress", value}};
}

// The standard-error reader: progress to the sink, the last ERROR text as its result.
std::string read_error_lines(int fd, const std::string& id, const ProgressSink& progress) {
  std::string last_error;
  read_lines(fd, [&](std::string_view line) {
    // The prefix is nine characters long, so the number starts at index 9. "PROGRESS 0.42" reports
    // 0.42 and "PROGRESS 1.7" is held to 1. NaN is filtered out first because clamp would let it
    // through.
    if (line.size() > 8 && line.starts_with("PROGRESS ")) {
      const auto value = platform::parse_decimal(platform::trim(line.substr(9)));
      if (value && !std::isnan(*value) && progress)
        progress(progress_json(id, "subjects", std::clamp(*value, 0.0, 1.0)));
    } else if (line.size() >= 6 && line.starts_with("ERROR ")) {
      // Each ERROR line replaces the one before, so the job's failure message carries the last
      // one.
      last_error = std::string(line.substr(6));
    }
  });
  return last_error;
}

// ---- registry -----------------------------------------------------------------------------------

std::mutex& registry_mutex() {
  // A function-local static is built on first use, and the language makes that initialisation
  // thread-safe.
  static std::mutex mutex;
  return mutex;
}

// Touch the map only while holding registry_mutex, as the register, unregister and cancel
// functions do.
std::map<std::string, JobHandle>& running() {
  static std::map<std::string, JobHandle> jobs;
  return jobs;
}

// Takes the child out of the slot (if any) and reaps it.
std::optional<platform::ProcessResult> reap(RunningJob& job) {
  std::optional<platform::ChildProcess> child;
  {
    // The lock covers only the swap. Waiting happens after it is released, so a concurrent cancel
    // is not held up behind the child's exit.
    std::lock_guard lock(job.child_mutex);
    child.swap(job.child);
  }
  if (!child) return std::nullopt;
  return child->wait();
}

}  // namespace

// Keys are checked in a fixed order and the first bad one decides the message. Only shape is
// checked here; analyze_blocking checks ranges and the path.
std::expected<ReframeAnalysisRequest, std::string> parse_request(const nlohmann::json& value) {
  if (!value.is_object()) return std::unexpected(mistyped("request", value, "struct ReframeAnalysisRequest"));
  ReframeAnalysisRequest request;
  auto id = read_text(value, "requestId");
  if (!id) return std::unexpected(id.error());
  request.requestId = std::move(*id);
  auto path = read_text(value, "sourcePath");
  if (!path) return std::unexpected(path.error());
  request.sourcePath = std::move(*path);
  auto start = read_number(value, "startSeconds");
  if (!start) return std::unexpected(start.error());
  request.startSeconds = *start;
  auto duration = read_number(value, "durationSeconds");
  if (!duration) return std::unexpected(duration.error());
  request.durationSeconds = *duration;
  // Null is treated like an absent key, leaving the optional empty so that plan_analysis picks the
  // default rate.
  if (auto fps = value.find("sampleFps"); fps != value.end() && !fps->is_null()) {
    if (!fps->is_number()) return std::unexpected(mistyped("sampleFps", *fps, "f64"));
    request.sampleFps = fps->get<double>();
  }
  if (auto cuts = value.find("detectShotChanges"); cuts != value.end() && !cuts->is_null()) {
    if (!cuts->is_boolean()) return std::unexpected(mistyped("detectShotChanges", *cuts, "a boolean"));
    request.detectShotChanges = cuts->get<bool>();
  }
  return request;
}

nlohmann::json to_json(const ReframeAnalysisResult& result) {
  nlohmann::json samples = nlohmann::json::array();
  for (const auto& sample : result.samples) {
    nlohmann::json entry = nlohmann::json::object();
    entry["t"] = sample.t;
    entry["people"] = boxes_json(sample.people);
    entry["faces"] = boxes_json(sample.faces);
    entry["salient"] = boxes_json(sample.salient);
    samples.push_back(std::move(entry));
  }
  nlohmann::json out = nlohmann::json::object();
  out["width"] = result.width;
  out["height"] = result.height;
  out["analyzedDurationSeconds"] = result.analyzedDurationSeconds;
  out["samples"] = std::move(samples);
  out["shotChanges"] = result.shotChanges;
  // The key is present in every answer, as null when there is no warning.
  out["warning"] = result.warning ? nlohmann::json(*result.warning) : nlohmann::json(nullptr);
  return out;
}

std::optional<HelperLine> parse_helper_line(std::string_view text) {
  // With exceptions turned off, malformed text comes back as a discarded value instead of
  // throwing.
  nlohmann::json line = nlohmann::json::parse(text, nullptr, false);
  if (line.is_discarded() || !line.is_object()) return std::nullopt;
  auto type = line.find("type");
  if (type == line.end() || !type->is_string()) return std::nullopt;
  HelperLine out;
  // The type is not checked against a list here; analyze_blocking ignores the ones it does not
  // handle.
  out.type = type->get<std::string>();
  if (auto t = line.find("t"); t != line.end() && !t->is_null()) {
    if (!t->is_number()) return std::nullopt;
    out.t = t->get<double>();
  }
  // One loop fills both fields through pointers. An absent or null size stays empty, while one
  // that does not fit 32 unsigned bits rejects the line.
  for (auto [key, slot] : {std::pair{"width", &out.width}, std::pair{"height", &out.height}}) {
    auto value = line.find(key);
    if (value == line.end() || value->is_null()) continue;
    *slot = read_u32(*value);
    if (!*slot) return std::nullopt;
  }
  auto people = read_boxes(line, "people");
  auto faces = read_boxes(line, "faces");
  auto salient = read_boxes(line, "salient");
  if (!people || !faces || !salient) return std::nullopt;
  out.people = std::move(*people);
  out.faces = std::move(*faces);
  out.salient = std::move(*salient);
  return out;
}

std::expected<std::filesystem::path, std::string> canonical_video_path(std::string_view path,
                                                                       std::string_view relative_message) {
  const std::string text(platform::trim(path));
  // Must come before canonical, which would resolve a relative path against the working directory
  // instead of refusing it.
  if (text.empty() || !std::filesystem::path(text).is_absolute()) return std::unexpected(std::string(relative_message));
  std::error_code error;
  auto canonical = std::filesystem::canonical(text, error);
  if (error) return std::unexpected(fmt::format("找不到要分析的影片：{}", error.message()));
  // Symbolic links are already resolved, so this tests the final target; a folder is refused here.
  if (!std::filesystem::is_regular_file(canonical, error))
    return std::unexpected(fmt::format("要分析的來源不是檔案：{}", canonical.string()));
  return canonical;
}

std::optional<std::filesystem::path> helper_executable() {
  std::vector<std::filesystem::path> candidates;
  if (auto tools = project::media_tools::bundled_tool_dir()) candidates.push_back(*tools / "framescout");
#ifdef KORVEL_FRAMESCOUT_FALLBACK
  candidates.emplace_back(KORVEL_FRAMESCOUT_FALLBACK);
#endif
  for (const auto& candidate : candidates) {
    std::error_code error;
    // The error_code overload makes a path that cannot be examined count as not found instead of
    // throwing, and the search moves on.
    if (std::filesystem::is_regular_file(candidate, error)) return candidate;
  }
  return std::nullopt;
}

// A 1500 second request is cut to 1200 with a warning naming 20 minutes; exactly 1200 gives no
// warning. A rate of 0.2 becomes 1 and 60 becomes 15. NaN falls back to 5, since clamp would pass
// it on.
ReframePlan plan_analysis(const ReframeAnalysisRequest& request) {
  ReframePlan plan;
  plan.analyzedSeconds = std::min(request.durationSeconds, kLongestSeconds);
  if (request.durationSeconds > kLongestSeconds)
    plan.warning = fmt::format("單段最多分析 {} 分鐘，後面維持最後的構圖。", static_cast<int>(kLongestSeconds / 60));
  const double fps = request.sampleFps.value_or(5.0);
  plan.sampleFps = std::isnan(fps) ? 5.0 : std::clamp(fps, 1.0, 15.0);
  return plan;
}

std::vector<std::string> helper_arguments(const ReframeAnalysisRequest& request, const ReframePlan& plan,
                                          const std::filesystem::path& source) {
  std::vector<std::string> args;
  if (request.detectShotChanges) args.emplace_back("--cuts");
  // The duration and rate come from the plan, so the analyser gets the limited values, while the
  // start comes straight from the request. Fixed decimals avoid exponent notation: 12.5 is sent as
  // 12.500000.
  args.insert(args.end(),
              {"--input", source.string(), "--start", fmt::format("{:.6f}", request.startSeconds), "--duration",
               fmt::format("{:.6f}", plan.analyzedSeconds), "--fps", fmt::format("{:.3f}", plan.sampleFps)});
  return args;
}

// The caller shares ownership with the map, so the job's state outlives the removal of its entry.
JobHandle register_job(const std::string& id) {
  auto job = std::make_shared<RunningJob>();
  std::lock_guard lock(registry_mutex());
  running()[id] = job;
  return job;
}

void unregister_job(const std::string& id) {
  std::lock_guard lock(registry_mutex());
  running().erase(id);
}

bool is_cancelled(const RunningJob& job) {
  // Locking changes the mutex, hence the cast on a const job. It is well defined because
  // register_job creates the object as non-const.
  std::lock_guard lock(const_cast<std::mutex&>(job.flag_mutex));
  return job.cancelled;
}

// The flag is set before the slot is examined, while the job fills the slot before it examines the
// flag. Whichever side comes second therefore sees the other's work, and a cancel during start-up
// is not lost.
bool cancel_reframe_analysis(const std::string& id) {
  std::lock_guard registry_lock(registry_mutex());
  auto found = running().find(id);
  if (found == running().end()) return false;
  RunningJob& job = *found->second;
  {
    std::lock_guard lock(job.flag_mutex);
    job.cancelled = true;
  }
  // The flag's lock has been released by now. analyze_blocking takes the flag lock while holding
  // this one, so holding both here in the opposite order could deadlock.
  std::lock_guard lock(job.child_mutex);
  if (job.child) job.child->kill();
  return true;
}

std::expected<ReframeAnalysisResult, std::string> analyze_blocking(const ReframeAnalysisRequest& request,
                                                                   RunningJob& job, const ProgressSink& progress) {
  auto source = canonical_video_path(request.sourcePath);
  if (!source) return std::unexpected(source.error());
  if (!std::isfinite(request.startSeconds) || request.startSeconds < 0)
    return std::unexpected(std::string("分析起點必須是有效的非負秒數。"));
  // An infinite duration is refused here; the plan would otherwise quietly cap it to 1200.
  if (!std::isfinite(request.durationSeconds) || !(request.durationSeconds > 0))
    return std::unexpected(std::string("分析範圍必須大於 0 秒。"));
  const ReframePlan plan = plan_analysis(request);
  auto helper = helper_executable();
  if (!helper) return std::unexpected(std::string("找不到構圖分析工具（framescout）。請重新安裝 App。"));

  platform::ProcessSpec spec{.program = *helper, .args = helper_arguments(request, plan, *source)};
  auto child =
      platform::ChildProcess::spawn(spec, {.pipe_stdout = true, .pipe_stderr = true, .end_with_starting_thread = true});
  if (!child) return std::unexpected(fmt::format("無法啟動構圖分析：{}", child.error()));
  // Taken before the child moves into the slot, so both readers can use the descriptors without
  // holding child_mutex.
  const int out_fd = child->stdout_fd();
  const int err_fd = child->stderr_fd();
  {
    std::lock_guard lock(job.child_mutex);
    job.child = std::move(*child);
    // A cancel that came before the analyser was in the slot could not reach it: stop it now.
    if (is_cancelled(job)) job.child->kill();
  }

  std::string last_error;
  std::thread error_reader;
  try {
    // Standard error needs its own thread: if it were read only after standard output, a full
    // error pipe could block the analyser and stall both sides. The references captured here stay
    // valid because the thread is joined before the function returns.
    error_reader = std::thread([&last_error, err_fd, id = request.requestId, &progress] {
      try {
        last_error = read_error_lines(err_fd, id, progress);
      } catch (...) {
        // An exception leaving a thread would end the whole process. Here it costs only the error
        // text, and a failure then gets the general message.
        last_error.clear();
      }
    });
  } catch (const std::system_error& error) {
    {
      // No thread is reading the pipes yet, so the child is killed first and then reaped, not left
      // to finish by itself.
      std::lock_guard lock(job.child_mutex);
      if (job.child) job.child->kill();
    }
    (void)reap(job);
    return std::unexpected(fmt::format("構圖分析無法完成：{}", error.what()));
  }

  ReframeAnalysisResult result;
  result.analyzedDurationSeconds = plan.analyzedSeconds;
  result.warning = plan.warning;
  read_lines(out_fd, [&](std::string_view text) {
    auto line = parse_helper_line(text);
    // An unreadable line is skipped and does not fail the job.
    if (!line) return;
    if (line->type == "info") {
      result.width = line->width.value_or(0);
      result.height = line->height.value_or(0);
    } else if (line->type == "sample") {
      result.samples.push_back(
          {line->t.value_or(0.0), std::move(line->people), std::move(line->faces), std::move(line->salient)});
    } else if (line->type == "cut") {
      // Times are compared with the analysed length, so they count from the start of the stretch.
      // For 10 seconds, only cuts strictly between 0.05 and 9.95 are kept; one without a time is
      // dropped.
      if (line->t && *line->t > kCutMargin && *line->t < plan.analyzedSeconds - kCutMargin)
        result.shotChanges.push_back(*line->t);
    }
  });

  // The error pipe stays open until the reader has finished with it: the child handle outlives the join.
  std::optional<platform::ChildProcess> reaped;
  {
    // Emptying the slot before waiting keeps cancel from being blocked by the wait or signalling a
    // child already reaped. A cancel arriving now only sets the flag, which is read below.
    std::lock_guard lock(job.child_mutex);
    reaped.swap(job.child);
  }
  std::optional<platform::ProcessResult> status;
  if (reaped) status = reaped->wait();
  // Needed before last_error is read, since the thread writes it without a lock. It also makes the
  // "done" payload below the last one sent.
  error_reader.join();
  reaped.reset();

  // Comes before the exit status because a killed analyser would otherwise be reported as a
  // failure. A cancel that arrives after a successful exit but before this check still wins.
  if (is_cancelled(job)) return std::unexpected(std::string("已取消構圖分析。"));
  if (status && status->succeeded()) {
    if (progress) progress(progress_json(request.requestId, "done", 1.0));
    return result;
  }
  if (!last_error.empty()) return std::unexpected(fmt::format("構圖分析失敗：{}", platform::utf8_lossy(last_error)));
  return std::unexpected(std::string("構圖分析失敗。"));
}

std::expected<void, std::string> register_reframe_analysis_commands(platform::CallHandlerTable& table) {
  auto analyze =
      table.set_handler("analyze_reframe_subjects",
                        [](const platform::CommandCall& call) -> std::expected<platform::CallAnswer, std::string> {
                          auto request = parse_request(call.json("request"));
                          if (!request)
                            return std::unexpected(fmt::format(
                                "invalid args `request` for command `analyze_reframe_subjects`: {}", request.error()));
                          // Registered before the analysis starts so that a cancel can find the
                          // job even before its child exists. A request that fails to parse never
                          // gets an entry.
                          const JobHandle job = register_job(request->requestId);
                          // The entry goes on every path, a failure that escapes the job included.
                          struct Unregister {
                            std::string id;
                            ~Unregister() { unregister_job(id); }
                          } unregister{request->requestId};
                          platform::ShellApp* shell = call.shell();
                          ProgressSink sink;
                          // Without a shell the sink stays empty, and the places that report
                          // progress test for that before calling it.
                          if (shell)
                            sink = [shell](const nlohmann::json& payload) {
                              shell->emit(std::string(app::events::reframe_analysis_progress), payload);
                            };
                          auto result = analyze_blocking(*request, *job, sink);
                          if (!result) return std::unexpected(std::move(result.error()));
                          return platform::CallAnswer(to_json(*result));
                        });
  // If the first handler cannot be set, its error is returned and the cancel command is not
  // registered.
  if (!analyze) return analyze;
  return table.set_handler(
      "cancel_reframe_analysis",
      [](const platform::CommandCall& call) -> std::expected<platform::CallAnswer, std::string> {
        // Answers true when a job was registered under the id, even if its analyser had not
        // started yet.
        return platform::CallAnswer(nlohmann::json(cancel_reframe_analysis(call.text("requestId"))));
      });
}

}  // namespace korvel::preview::reframe_analysis
