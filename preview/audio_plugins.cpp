/*
 * Measures how loud a stretch of a local file is, without holding the decoded sound in memory.
 * analyze checks the request, starts an FFmpeg child that writes raw samples to a pipe, and reads
 * the pipe chunk by chunk. add_window folds each chunk into a Totals, and analysis_of turns that
 * into the JSON answer once the child has ended well. The pipe carries no header, so the constants
 * here have to agree with the arguments given to FFmpeg.
 */
#include "preview/audio_plugins.h"

#include "platform/shell/command_call.h"
#include "platform/system/process.h"
#include "project/media_probe.h"
#include "project/media_tools.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace korvel::preview {
namespace fs = std::filesystem;
namespace {

using Json = nlohmann::json;

constexpr double kMaxDurationSeconds = 7200;
constexpr double kFloatSamplesPerSecond = 96000;  // 2 channels × 48000 samples
// 96000 samples × 4 bytes × 0.1 s. It sets the window length and must stay a multiple of 4, or
// windows would begin inside a sample.
constexpr std::size_t kChunkBytes = 38400;        // 0.1 s of stereo float samples
// Used for digital silence, whose logarithm is not finite.
constexpr double kSilenceDb = -120;

constexpr const char* kBadRequest = "分析需要有效的本機素材與範圍（單次最多兩小時）。";
constexpr const char* kNoAudio = "素材沒有可分析的音軌，或解碼失敗。";

// Only an absolute path of an existing regular file is analysed: a relative path or an FFmpeg
// protocol ("concat:", "http:") would make the tool read something other than a local file.
bool is_local_regular_file(const std::string& path) {
  if (path.empty()) return false;
  const fs::path file(path);
  if (!file.is_absolute()) return false;
  std::error_code ec;
  return fs::is_regular_file(file, ec) && !project::media_file_refusal(file);
}

// Reads until the buffer is full or the stream ends: the bytes read, or the read error's text.
std::expected<std::size_t, std::string> read_chunk(int fd, std::array<char, kChunkBytes>& buffer) {
  std::size_t filled = 0;
  // A pipe often hands over less than asked for. Filling the buffer first keeps the windows equal
  // in length and lets the caller take a short count as the end of the stream.
  while (filled < buffer.size()) {
    const ssize_t got = ::read(fd, buffer.data() + filled, buffer.size() - filled);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(std::string(std::strerror(errno)));
    }
    filled += static_cast<std::size_t>(got);
  }
  return filled;
}

// Running state of one analysis. `samples` counts the floats of both channels, which is why times
// are divided by 96000 and not 48000.
struct Totals {
  Json windows = Json::array();
  double peak = 0;
  double samples = 0;
  double max_rms_db = kSilenceDb;
};

void add_window(Totals& totals, const char* bytes, std::size_t byte_count) {
  const std::size_t n = byte_count / 4;
  double sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    float sample = 0;
    std::memcpy(&sample, bytes + i * 4, 4);
    const double wide = sample;
    // One NaN or infinity would spoil the sum and the peak. It is left out of both but still
    // counts in `n`, so the window times stay right.
    if (!std::isfinite(wide)) continue;
    totals.peak = std::max(totals.peak, std::abs(wide));
    sum += wide * wide;
  }
  const double mean = sum / static_cast<double>(std::max<std::size_t>(n, 1));
  // A steady 0.5 gives a mean of 0.25, a root of 0.5 and so about -6 dB.
  const double rms_db = mean > 0 ? 20 * std::log10(std::sqrt(mean)) : kSilenceDb;
  const double start = totals.samples / kFloatSamplesPerSecond;
  totals.samples += static_cast<double>(n);
  totals.windows.push_back(Json{{"start", start}, {"end", totals.samples / kFloatSamplesPerSecond}, {"rmsDb", rms_db}});
  totals.max_rms_db = std::max(totals.max_rms_db, rms_db);
}

Json analysis_of(Totals totals) {
  // Windows at or below the gate do not count as active. A loudest window of -12 dB puts the gate
  // at -42; one of -40 dB meets the floor of -50. When nothing passes, activeRmsDb is null.
  const double gate = std::max(totals.max_rms_db - 30, -50.0);
  double energy = 0;
  double active = 0;
  for (const Json& window : totals.windows) {
    const double rms_db = window["rmsDb"].get<double>();
    if (rms_db <= gate) continue;
    const double length = window["end"].get<double>() - window["start"].get<double>();
    // Averages power, not decibels, weighted by length because the last window may be shorter.
    // Equal windows at -10 and -20 dB average to 0.055, which is -12.6 dB and not -15.
    energy += std::pow(10.0, rms_db / 10) * length;
    active += length;
  }
  Json analysis = Json::object();
  analysis["windows"] = std::move(totals.windows);
  analysis["peakDb"] = totals.peak > 0 ? 20 * std::log10(totals.peak) : kSilenceDb;
  analysis["activeRmsDb"] = active > 0 ? Json(10 * std::log10(energy / active)) : Json(nullptr);
  analysis["duration"] = totals.samples / kFloatSamplesPerSecond;
  return analysis;
}

}  // namespace

std::string plain_decimal(double value) {
  // The largest double has 309 digits before the point and the tiniest need a few hundred after
  // it, so 512 characters are enough.
  std::array<char, 512> text{};
  const auto written = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  if (written.ec != std::errc()) return "0";
  return std::string(text.data(), written.ptr);
}

std::expected<Json, std::string> analyze(const std::string& path, double start_seconds, double duration_seconds) {
  // The duration limit also bounds the answer: two hours make 72000 windows.
  if (!is_local_regular_file(path) || !std::isfinite(start_seconds) || start_seconds < 0 ||
      !std::isfinite(duration_seconds) || duration_seconds <= 0 || duration_seconds > kMaxDurationSeconds)
    return std::unexpected(std::string(kBadRequest));
  auto spec = project::media_tools::command(project::media_tools::MediaTool::ffmpeg);
  if (!spec) return std::unexpected(spec.error());
  // -ss stands before -i so that FFmpeg seeks in the input instead of decoding up to the start.
  // Mapping 0:a:0 makes it fail on a file without sound.
  spec->args = {"-v",
                "error",
                "-nostdin",
                "-ss",
                plain_decimal(start_seconds),
                "-i",
                project::ffmpeg_file_argument(fs::path(path)),
                "-t",
                plain_decimal(duration_seconds),
                "-map",
                "0:a:0",
                "-vn",
                "-sn",
                "-dn",
                "-ac",
                "2",
                "-ar",
                "48000",
                "-f",
                "f32le",
                "pipe:1"};
  auto child = platform::ChildProcess::spawn(*spec, {.pipe_stdout = true, .end_with_starting_thread = true});
  if (!child) return std::unexpected(child.error());
  const int fd = child->stdout_fd();
  if (fd < 0) {
    child->kill();
    child->wait();
    return std::unexpected(std::string("無法讀取分析音訊"));
  }
  Totals totals;
  std::array<char, kChunkBytes> buffer{};
  for (;;) {
    auto got = read_chunk(fd, buffer);
    if (!got) {
      // The kill comes first: a child blocked on a full pipe that nobody reads would keep wait
      // from returning.
      child->kill();
      child->wait();
      return std::unexpected(got.error());
    }
    // Drops the bytes of a cut-off last sample: 10 bytes count as 8. A stream that ends exactly on
    // a chunk gives one more read of 0 bytes, which adds no window.
    const std::size_t usable = *got - *got % 4;
    if (usable > 0) add_window(totals, buffer.data(), usable);
    if (*got < buffer.size()) break;
  }
  // A child that failed part way discards the windows already gathered. Zero samples also covers a
  // start beyond the end of the sound.
  const platform::ProcessResult ended = child->wait();
  if (!ended.succeeded() || totals.samples == 0) return std::unexpected(std::string(kNoAudio));
  return analysis_of(std::move(totals));
}

std::expected<void, std::string> register_audio_plugin_commands(platform::CallHandlerTable& table) {
  return table.set_handler("analyze_audio_plugin",
                           [](const platform::CommandCall& call) -> std::expected<platform::CallAnswer, std::string> {
                             auto analysis = analyze(call.text("path"), call.number("startSeconds"),
                                                     call.number("durationSeconds"));
                             if (!analysis) return std::unexpected(std::move(analysis.error()));
                             return platform::CallAnswer(std::move(*analysis));
                           });
}

}  // namespace korvel::preview
