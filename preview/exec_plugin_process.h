#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Exec effect plug-ins as long-lived child processes fed over the "BTFX" framed pipe: one process
// per plug-in id, started on the first frame request and kept for later ones, restarted once after
// a broken exchange, stopped when a rescan finds its plug-in changed or gone, and at exit.
namespace korvel::preview {

// One frame request for an exec plug-in: the canonical executable from the registry, the parameter
// text passed on unchanged, and `frames` frames of width × height × 4 bytes one after another
// (the first is the frame to process, the others its neighbours).
struct PluginFrameJob {
  std::string plugin_id;
  std::filesystem::path executable;
  std::string params;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t frames = 1;
  std::uint32_t frame_index = 0;
  std::span<const std::uint8_t> pixels;
};

// The longest info text a plug-in may answer with.
inline constexpr std::uint32_t kMaxPluginInfoBytes = 1'048'576;
// How long one exchange (request written, response read) may take.
inline constexpr std::chrono::milliseconds kPluginExchangeTimeout{5000};

// Runs one request on the plug-in's process, starting it when needed, and answers the reply bytes
// (32-bit little-endian info length, the info, one frame) or one message. Requests for one plug-in
// queue; requests for different plug-ins run in parallel. Blocking: callers run it on a worker.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> run_frame_blocking(const PluginFrameJob& job);

// Removes the ids from the process table; each removed process is killed and reaped as soon as no
// request holds it. Any thread; takes the table's lock alone.
void remove_plugin_processes(const std::vector<std::string>& plugin_ids);

// Kills and reaps every plug-in process and empties the table (at exit: a plug-in that ignores the
// end of its input must not outlive the editor). Waits for requests in flight to let go.
void stop_all_plugin_processes();

// The process ids of the running plug-in processes, by plug-in id (for tests and diagnostics).
[[nodiscard]] std::vector<std::pair<std::string, int>> running_plugin_processes();

namespace transport {

// The timed pipe operations of one exchange over non-blocking descriptors: every byte written (read)
// before the deadline, else "外掛 I/O 逾時", "外掛未接收資料" / "外掛回應不完整", "外掛通道已關閉" or the
// system's error text. A write to a pipe whose reader has gone fails with the system's text; it never
// raises a signal that ends the program.
[[nodiscard]] std::expected<void, std::string> write_all(int fd, std::span<const std::uint8_t> bytes,
                                                         std::chrono::steady_clock::time_point deadline);
[[nodiscard]] std::expected<void, std::string> read_exact(int fd, std::span<std::uint8_t> bytes,
                                                          std::chrono::steady_clock::time_point deadline);

}  // namespace transport

// Makes writes to a closed pipe fail with EPIPE instead of ending the process; done once, by every
// caller that feeds plug-ins.
void ignore_broken_pipe_signal() noexcept;

}  // namespace korvel::preview
