#include "project/derived/stall_watch.h"

#include "platform/system/regular_file.h"

#include <fmt/format.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <map>
#include <string_view>
#include <system_error>
#include <thread>

namespace korvel::project {
namespace fs = std::filesystem;
namespace {

using Clock = std::chrono::steady_clock;

// FFmpeg's error output under "-loglevel error" is a few lines; a larger log is cut to this size.
constexpr std::uintmax_t kMaxErrorLogBytes = 4 << 20;

// The progress keys whose change means the job moved on.
constexpr std::array<std::string_view, 4> kProgressKeys = {"frame", "out_time_us", "total_size", "progress"};

// Reads "key=value" lines and tells whether one of them changed a progress value.
class ProgressReader {
 public:
  bool feed(std::string_view bytes) {
    pending_.append(bytes);
    bool moved = false;
    std::size_t start = 0;
    for (std::size_t end; (end = pending_.find('\n', start)) != std::string::npos; start = end + 1) {
      moved = line(std::string_view(pending_).substr(start, end - start)) || moved;
    }
    pending_.erase(0, start);
    return moved;
  }

 private:
  bool line(std::string_view text) {
    const auto equals = text.find('=');
    if (equals == std::string_view::npos) return false;
    const std::string_view key = text.substr(0, equals);
    if (std::find(kProgressKeys.begin(), kProgressKeys.end(), key) == kProgressKeys.end()) return false;
    std::string& last = values_[std::string(key)];
    const std::string_view value = text.substr(equals + 1);
    if (last == value) return false;
    last = value;
    return true;
  }

  std::string pending_;
  std::map<std::string, std::string> values_;
};

// Reads progress until the output closes (true) or the progress stalls (false).
bool follow_progress(int fd, std::chrono::milliseconds stall_limit) {
  ProgressReader reader;
  auto last_progress = Clock::now();
  std::array<char, 4096> chunk{};
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(last_progress + stall_limit - Clock::now());
    if (left.count() <= 0) return false;
    pollfd watched{fd, POLLIN, 0};
    const int ready = ::poll(&watched, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return true;
    if (ready == 0) continue;
    const ssize_t n = ::read(fd, chunk.data(), chunk.size());
    if (n > 0) {
      if (reader.feed(std::string_view(chunk.data(), static_cast<std::size_t>(n)))) last_progress = Clock::now();
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    return true;
  }
}

// Waits up to `limit` for a child whose output closed to exit.
bool exits_within(platform::ChildProcess& child, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (child.running()) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace

std::expected<platform::ProcessResult, std::string> run_with_stall_limit(const platform::ProcessSpec& spec,
                                                                         const fs::path& error_log,
                                                                         std::chrono::milliseconds stall_limit) {
  std::error_code ec;
  fs::remove(error_log, ec);
  // This thread waits for the child to its end, so the child may end with it.
  auto child = platform::ChildProcess::spawn(
      spec, {.stderr_file = error_log, .pipe_stdout = true, .end_with_starting_thread = true});
  if (!child) {
    fs::remove(error_log, ec);
    return std::unexpected(child.error());
  }
  const bool finished = follow_progress(child->stdout_fd(), stall_limit) && exits_within(*child, stall_limit);
  if (!finished) child->kill();
  platform::ProcessResult result = child->wait();
  result.timed_out = !finished;
  if (auto text = platform::read_regular_file(error_log, kMaxErrorLogBytes)) result.stderr_text = std::move(*text);
  fs::remove(error_log, ec);
  return result;
}

std::string stalled_run_message(std::chrono::milliseconds stall_limit) {
  const auto seconds = std::max<long long>(1, std::chrono::duration_cast<std::chrono::seconds>(stall_limit).count());
  return fmt::format("ffmpeg 超過 {} 秒沒有進度，已停止。", seconds);
}

}  // namespace korvel::project
