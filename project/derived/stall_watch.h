#pragma once

#include "platform/system/process.h"

#include <chrono>
#include <expected>
#include <filesystem>
#include <string>

// Running an FFmpeg child that may hang (an unreadable disk, a decoder stuck on broken input):
// FFmpeg reports its progress on standard output ("-progress pipe:1"), and the child is stopped
// when that progress stalls, however long the job is as a whole. Blocking; any thread.
namespace korvel::project {

// The arguments that make FFmpeg write its progress reports to standard output; they go before
// the output file.
inline constexpr const char* kProgressArguments[] = {"-progress", "pipe:1"};

// Runs the child to its end with empty standard input. Its standard error goes to `error_log`
// (removed first and afterwards) and comes back as `stderr_text`; standard output is read as
// progress reports. Progress means a new value of the frame count, the output time, the output
// size or the end mark; when none comes for `stall_limit` (also after the child closed its
// output but did not exit), the child is killed and `timed_out` is set. Fails only when the child
// cannot be started.
[[nodiscard]] std::expected<platform::ProcessResult, std::string> run_with_stall_limit(
    const platform::ProcessSpec& spec, const std::filesystem::path& error_log, std::chrono::milliseconds stall_limit);

// The failure text of a run stopped for lack of progress: "ffmpeg 超過 N 秒沒有進度，已停止。".
[[nodiscard]] std::string stalled_run_message(std::chrono::milliseconds stall_limit);

}  // namespace korvel::project
