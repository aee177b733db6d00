/*
 * Runs frames through external plug-in programs that stay alive between requests, so only the
 * first frame or one after a failure pays for a start. A request finds its plug-in's slot in a
 * shared table, holds that slot's lock, starts the program if none is running, then writes a
 * binary request to its standard input and reads the reply from its standard output under one
 * deadline. Any failure that leaves the byte stream in doubt ends the process, and most are tried
 * once more on a fresh one. Removing or stopping plug-ins takes slots out of the table, while
 * requests already holding a slot keep it alive until they finish.
 */
#include "preview/exec_plugin_process.h"

#include "platform/system/process.h"
#include "platform/system/text.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace korvel::preview {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::array<std::uint8_t, 4> kMagic{'B', 'T', 'F', 'X'};
// Four magic bytes and five 32-bit numbers: 4 + 5 × 4 = 24. The reply header carries four numbers,
// hence 20.
constexpr std::size_t kRequestHeaderBytes = 24;
constexpr std::size_t kResponseHeaderBytes = 20;
// The retry loop in `run_frame_blocking` recognises a time-out by searching the message for "逾時",
// so that word must stay in this text.
constexpr const char* kTimeout = "外掛 I/O 逾時";
constexpr int kPipeBytes = 1 << 20;

// One running plug-in: the program it was started from and its two pipe ends (owned by `child`).
struct PluginProcess {
  fs::path executable;
  platform::ChildProcess child;

  // SIGKILL, then reap; failures of either are ignored. The pipe ends close with the handle.
  void stop() {
    child.kill();
    (void)child.wait();
  }
};

// A plug-in's place in the table: a lock around its optional process. Shared by the table and the
// requests using it; the last one to let go stops the process.
struct Slot {
  std::mutex lock;
  std::optional<PluginProcess> process;

  Slot() = default;
  Slot(const Slot&) = delete;
  Slot& operator=(const Slot&) = delete;
  // No lock is needed here: the destructor runs only once the last shared owner is gone.
  ~Slot() {
    if (process) process->stop();
  }
};

// The lock guards the map alone and is never held while a slot's lock is taken, so a slow exchange
// holds up its own plug-in but not requests for others.
struct ProcessTable {
  std::mutex lock;
  std::map<std::string, std::shared_ptr<Slot>> slots;
};

ProcessTable& table() {
  static ProcessTable instance;
  return instance;
}

std::string system_error(int code) { return std::strerror(code); }

// Little-endian, whatever the host's byte order: 1920 (0x780) becomes 80 07 00 00.
void put_u32(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The caller must make sure that `at + 3` is inside `bytes`. Each byte is widened to 32 unsigned
// bits before the shift, so a top byte of 0x80 or more does not run into a sign bit.
std::uint32_t get_u32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 | std::uint32_t{bytes[at + 2]} << 16 |
         std::uint32_t{bytes[at + 3]} << 24;
}

// Waits until `fd` is ready for `events` or the deadline is near. Answers false when the deadline
// passed before the wait (the caller then reports the time-out).
std::expected<bool, std::string> wait_ready(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() < 0) return false;
    // The conversion to milliseconds drops fractions, so the added 1 turns a remaining 0.4 ms into
    // a 1 ms wait instead of a busy loop of zero waits. The cap is one below the largest `int`,
    // which keeps the sum within what `poll` accepts.
    const long long wait_ms = std::min<long long>(left.count(), 2'147'483'646) + 1;
    pollfd entry{fd, events, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(wait_ms));
    if (ready < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(system_error(errno));
    }
    if (ready > 0 && (entry.revents & POLLNVAL)) return std::unexpected(std::string("外掛通道已關閉"));
    // Also reached when `poll` timed out or reported a hang-up or error: the caller tries the
    // transfer again, which brings out the real result, and checks the deadline itself.
    return true;
  }
}

enum class Direction { write, read };

// Moves exactly `count` bytes or fails. The descriptor must be non-blocking, since a blocking call
// could sit past the deadline. The transfer is tried first and `wait_ready` is called only when
// the pipe is full or empty.
std::expected<void, std::string> move_bytes(Direction direction, int fd, std::uint8_t* data, std::size_t count,
                                            Clock::time_point deadline) {
  std::size_t done = 0;
  while (done < count) {
    if (Clock::now() > deadline) return std::unexpected(std::string(kTimeout));
    const ssize_t moved =
        direction == Direction::write ? ::write(fd, data + done, count - done) : ::read(fd, data + done, count - done);
    if (moved > 0) {
      done += static_cast<std::size_t>(moved);
      continue;
    }
    // On a read, zero means the plug-in closed its output before the whole count arrived.
    if (moved == 0)
      return std::unexpected(std::string(direction == Direction::write ? "外掛未接收資料" : "外掛回應不完整"));
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return std::unexpected(system_error(errno));
    auto ready = wait_ready(fd, direction == Direction::write ? POLLOUT : POLLIN, deadline);
    if (!ready) return std::unexpected(ready.error());
    if (!*ready) return std::unexpected(std::string(kTimeout));
  }
  return {};
}

// An exchange that failed: its message, and whether the process may stay (the plug-in answered a
// failure status over an intact stream).
struct ExchangeFailure {
  std::string message;
  bool keep_process = false;
};

std::expected<std::vector<std::uint8_t>, ExchangeFailure> exchange(PluginProcess& process, const PluginFrameJob& job,
                                                                   Clock::time_point deadline) {
  const int input = process.child.stdin_fd();
  const int output = process.child.stdout_fd();
  auto failed = [](std::string_view prefix, const std::string& cause) {
    return std::unexpected(ExchangeFailure{std::string(prefix) + cause});
  };

  std::vector<std::uint8_t> request;
  request.reserve(kRequestHeaderBytes + job.params.size());
  request.insert(request.end(), kMagic.begin(), kMagic.end());
  put_u32(request, job.width);
  put_u32(request, job.height);
  put_u32(request, job.frames);
  put_u32(request, job.frame_index);
  put_u32(request, static_cast<std::uint32_t>(job.params.size()));
  request.insert(request.end(), job.params.begin(), job.params.end());
  // The header and parameters go out as one block, and the pixels follow from the caller's own
  // memory, so the frames are not copied into the request.
  if (auto sent = transport::write_all(input, request, deadline); !sent) return failed("寫入外掛失敗：", sent.error());
  if (auto sent = transport::write_all(input, job.pixels, deadline); !sent)
    return failed("寫入外掛失敗：", sent.error());

  std::array<std::uint8_t, kResponseHeaderBytes> header{};
  if (auto got = transport::read_exact(output, header, deadline); !got)
    return failed("讀取外掛回應失敗：", got.error());
  if (!std::equal(kMagic.begin(), kMagic.end(), header.begin()))
    return std::unexpected(ExchangeFailure{"外掛回應格式不符"});
  const std::uint32_t status = get_u32(header, 4);
  const std::uint32_t width = get_u32(header, 8);
  const std::uint32_t height = get_u32(header, 12);
  const std::uint32_t info_length = get_u32(header, 16);
  // Checked before the length is used to size the reply, so a garbled header cannot ask for a huge
  // allocation.
  if (info_length > kMaxPluginInfoBytes) return std::unexpected(ExchangeFailure{"外掛回應格式不符（說明太長）"});

  // The reply is built in place: length, info, then the frame read straight into it.
  const std::size_t frame_bytes = std::size_t{job.width} * job.height * 4;
  std::vector<std::uint8_t> reply;
  reply.reserve(4 + info_length + frame_bytes);
  put_u32(reply, info_length);
  reply.resize(4 + std::size_t{info_length});
  if (auto got = transport::read_exact(output, std::span(reply).subspan(4), deadline); !got)
    return failed("讀取外掛回應失敗：", got.error());
  // The info text is read before the status is looked at, because on failure it carries the
  // plug-in's message. With it consumed and no frame expected after a failure status, the stream
  // stands at the start of the next reply and the process can be kept.
  if (status != 0) {
    const std::string_view info(reinterpret_cast<const char*>(reply.data() + 4), info_length);
    return std::unexpected(ExchangeFailure{"外掛處理失敗：" + platform::utf8_lossy(info), true});
  }
  // The process is not kept here: a frame of another size may still be in the pipe and would be
  // taken for the next reply's header.
  if (width != job.width || height != job.height) return std::unexpected(ExchangeFailure{"外掛回傳畫面尺寸不符"});
  reply.resize(4 + std::size_t{info_length} + frame_bytes);
  if (auto got = transport::read_exact(output, std::span(reply).subspan(4 + info_length), deadline); !got)
    return failed("讀取外掛畫面失敗：", got.error());
  return reply;
}

// Compares component by component without touching the disk: "/a//b" equals "/a/b", but a symbolic
// link and its target differ.
bool same_path(const fs::path& a, const fs::path& b) { return std::equal(a.begin(), a.end(), b.begin(), b.end()); }

// Starts the program with "--serve", both pipes non-blocking and standard error discarded.
std::expected<PluginProcess, std::string> start_plugin(const fs::path& executable) {
  platform::ProcessSpec spec;
  spec.program = executable;
  spec.args = {"--serve"};
  platform::ChildProcess::Output pipes;
  pipes.pipe_stdin = true;
  pipes.pipe_stdout = true;
  auto child = platform::ChildProcess::spawn(spec, pipes);
  if (!child) return std::unexpected("啟動外掛失敗：" + child.error());
  PluginProcess process{executable, std::move(*child)};
  if (process.child.stdin_fd() < 0) {
    process.stop();
    return std::unexpected(std::string("外掛沒有輸入通道"));
  }
  if (process.child.stdout_fd() < 0) {
    process.stop();
    return std::unexpected(std::string("外掛沒有輸出通道"));
  }
  for (const int fd : {process.child.stdin_fd(), process.child.stdout_fd()}) {
    // Larger pipes move a frame in a few steps instead of one per 64 KiB; the system may refuse.
    (void)::fcntl(fd, F_SETPIPE_SZ, kPipeBytes);
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) {
      // Saved before `stop`, whose system calls may overwrite `errno`.
      const std::string cause = system_error(errno);
      process.stop();
      return std::unexpected("設定外掛通道失敗：" + cause);
    }
  }
  return process;
}

// Creates an empty slot on first use. The entry stays in the table even if the program later fails
// to start.
std::shared_ptr<Slot> slot_for(const std::string& plugin_id) {
  ProcessTable& processes = table();
  std::lock_guard lock(processes.lock);
  auto& slot = processes.slots[plugin_id];
  if (!slot) slot = std::make_shared<Slot>();
  return slot;
}

}  // namespace

// Without this, writing to a plug-in that has exited would end the whole program by SIGPIPE;
// ignored, the write fails with EPIPE and becomes an ordinary message. The setting applies to the
// entire process.
void ignore_broken_pipe_signal() noexcept {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    ::sigemptyset(&action.sa_mask);
    ::sigaction(SIGPIPE, &action, nullptr);
  });
}

namespace transport {

std::expected<void, std::string> write_all(int fd, std::span<const std::uint8_t> bytes, Clock::time_point deadline) {
  if (bytes.empty()) return {};
  // The write direction only reads through this pointer, so the constness is dropped merely to
  // share one loop.
  return move_bytes(Direction::write, fd, const_cast<std::uint8_t*>(bytes.data()), bytes.size(), deadline);
}

std::expected<void, std::string> read_exact(int fd, std::span<std::uint8_t> bytes, Clock::time_point deadline) {
  if (bytes.empty()) return {};
  return move_bytes(Direction::read, fd, bytes.data(), bytes.size(), deadline);
}

}  // namespace transport

std::expected<std::vector<std::uint8_t>, std::string> run_frame_blocking(const PluginFrameJob& job) {
  ignore_broken_pipe_signal();
  std::shared_ptr<Slot> slot = slot_for(job.plugin_id);
  // Held for the whole exchange, so requests to one plug-in take turns and their bytes never mix.
  // Declared after `slot`, it unlocks before the slot can be destroyed.
  std::lock_guard hold(slot->lock);
  std::string last_message;
  for (int attempt = 1; attempt <= 2; ++attempt) {
    // The same id may now resolve to another executable; the old program must not answer for it.
    if (slot->process && !same_path(slot->process->executable, job.executable)) {
      slot->process->stop();
      slot->process.reset();
    }
    if (!slot->process) {
      auto started = start_plugin(job.executable);
      // A failed start is final; only a failed exchange leads to a second attempt.
      if (!started) return std::unexpected(started.error());
      slot->process.emplace(std::move(*started));
    }
    // Taken after any start, so launching the program does not use up the exchange's time, and
    // renewed for the second attempt.
    const auto deadline = Clock::now() + kPluginExchangeTimeout;
    auto reply = exchange(*slot->process, job, deadline);
    if (reply) return std::move(*reply);
    if (reply.error().keep_process) return std::unexpected(reply.error().message);
    slot->process->stop();
    slot->process.reset();
    last_message = reply.error().message;
    // A plug-in that hung is not tried again, which would make the caller wait through another
    // full time-out.
    if (last_message.find("逾時") != std::string::npos) break;
  }
  return std::unexpected(last_message);
}

void remove_plugin_processes(const std::vector<std::string>& plugin_ids) {
  std::vector<std::shared_ptr<Slot>> removed;
  {
    ProcessTable& processes = table();
    std::lock_guard lock(processes.lock);
    for (const auto& id : plugin_ids) {
      auto found = processes.slots.find(id);
      // Unknown ids are skipped, and so is an id listed twice, since its entry is already erased.
      if (found == processes.slots.end()) continue;
      removed.push_back(std::move(found->second));
      processes.slots.erase(found);
    }
  }
  // Dropped outside the table's lock: a slot no request holds stops its process here.
}

void stop_all_plugin_processes() {
  std::map<std::string, std::shared_ptr<Slot>> slots;
  {
    ProcessTable& processes = table();
    std::lock_guard lock(processes.lock);
    // Emptying the table first lets the slots be stopped without its lock; requests arriving later
    // get new slots.
    slots.swap(processes.slots);
  }
  for (auto& [id, slot] : slots) {
    // Waits for an exchange in progress to finish rather than cutting it off.
    std::lock_guard hold(slot->lock);
    if (slot->process) {
      slot->process->stop();
      slot->process.reset();
    }
  }
}

std::vector<std::pair<std::string, int>> running_plugin_processes() {
  std::vector<std::pair<std::string, int>> running;
  std::vector<std::pair<std::string, std::shared_ptr<Slot>>> slots;
  {
    ProcessTable& processes = table();
    std::lock_guard lock(processes.lock);
    slots.assign(processes.slots.begin(), processes.slots.end());
  }
  for (auto& [id, slot] : slots) {
    // May wait as long as a running exchange takes. The pids are a snapshot: a process can end or
    // be replaced once its slot is unlocked.
    std::lock_guard hold(slot->lock);
    if (slot->process) running.emplace_back(id, slot->process->child.pid());
  }
  return running;
}

}  // namespace korvel::preview
