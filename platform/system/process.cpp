/*
 * Starts child programs through GLib's GSubprocess, either run to their end with collected output
 * or held as a long-lived handle. Both routes build a launcher from the spec, may tie the child to
 * the starting thread, and then spawn it. The blocking route feeds input and reads both outputs in
 * one poll loop, then reaps the child and records how it ended. The handle route leaves the pipes
 * to its owner and ends the child on destruction unless it was detached. Two small helpers find an
 * executable and count the usable processors.
 */
#include "process.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <gio/gio.h>
#include <gio/gunixinputstream.h>
#include <gio/gunixoutputstream.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace korvel::platform {
namespace {

struct GObjectDeleter {
  void operator()(gpointer object) const noexcept {
    if (object) g_object_unref(object);
  }
};
using LauncherPtr = std::unique_ptr<GSubprocessLauncher, GObjectDeleter>;
using SubprocessPtr = std::unique_ptr<GSubprocess, GObjectDeleter>;

// Takes ownership of the error: the message is copied out before the error is freed. A null error
// is accepted.
std::string take_error(GError* error) {
  std::string text = error ? error->message : "unknown error";
  if (error) g_error_free(error);
  return text;
}

LauncherPtr make_launcher(const ProcessSpec& spec, GSubprocessFlags flags) {
  LauncherPtr launcher(g_subprocess_launcher_new(flags));
  // Removals come before additions, so a name listed in both `unset_env` and `env` ends up set to
  // the value from `env`.
  for (const auto& name : spec.unset_env) g_subprocess_launcher_unsetenv(launcher.get(), name.c_str());
  for (const auto& [name, value] : spec.env)
    g_subprocess_launcher_setenv(launcher.get(), name.c_str(), value.c_str(), TRUE);
  if (spec.working_dir) g_subprocess_launcher_set_cwd(launcher.get(), spec.working_dir->c_str());
  return launcher;
}

// Runs in the new child before it executes its program: asks the system to kill it when the thread
// that started it ends, and ends at once when that already happened (the child then belongs to
// another parent). Only calls that are safe between fork and exec.
void die_with_starting_thread(gpointer parent_pid) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != static_cast<pid_t>(GPOINTER_TO_INT(parent_pid))) ::_exit(127);
}

void end_with_starting_thread(GSubprocessLauncher* launcher) {
  // The process id is read here, before the fork, so the child can compare it with its parent's
  // id. It travels inside the pointer itself, so there is nothing to free and no destroy function.
  g_subprocess_launcher_set_child_setup(launcher, die_with_starting_thread, GINT_TO_POINTER(::getpid()), nullptr);
}

std::expected<SubprocessPtr, std::string> spawn_with(GSubprocessLauncher* launcher, const ProcessSpec& spec) {
  std::vector<const char*> argv;
  // Two extra slots: the program name in front and the null pointer that ends the list. The
  // entries point into `spec`, which must stay unchanged until the spawn call returns.
  argv.reserve(spec.args.size() + 2);
  argv.push_back(spec.program.c_str());
  for (const auto& arg : spec.args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  GError* error = nullptr;
  GSubprocess* process = g_subprocess_launcher_spawnv(launcher, argv.data(), &error);
  if (!process) return std::unexpected(fmt::format("failed to start {}: {}", spec.program.string(), take_error(error)));
  return SubprocessPtr(process);
}

// Both helpers give -1 for a stream that was not piped. The descriptor still belongs to the
// stream, so callers must not close it themselves.
int input_fd(GInputStream* stream) { return stream ? g_unix_input_stream_get_fd(G_UNIX_INPUT_STREAM(stream)) : -1; }
int output_fd(GOutputStream* stream) { return stream ? g_unix_output_stream_get_fd(G_UNIX_OUTPUT_STREAM(stream)) : -1; }

void set_nonblocking(int fd) {
  if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Call it only after the child has been waited for, as GLib's status getters require. The two
// cases exclude each other: a normal exit leaves `term_signal` at 0, and a signal leaves
// `exit_code` at -1.
void fill_status(GSubprocess* process, ProcessResult& result) {
  if (g_subprocess_get_if_exited(process)) {
    result.exited = true;
    result.exit_code = g_subprocess_get_exit_status(process);
  } else if (g_subprocess_get_if_signaled(process)) {
    result.term_signal = g_subprocess_get_term_sig(process);
  }
}

// Splits complete lines off `buffer` and hands them on; keeps the unfinished rest.
void emit_lines(std::string& buffer, const std::function<void(const std::string&)>& sink, bool flush) {
  std::size_t start = 0;
  for (;;) {
    // With "a\r\nb" in the buffer, the sink gets "a" and "b" stays for the next call. Without
    // `flush`, an unfinished line waits until its line end arrives.
    const auto end = buffer.find('\n', start);
    if (end == std::string::npos) break;
    std::string line = buffer.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (sink) sink(line);
    start = end + 1;
  }
  buffer.erase(0, start);
  if (flush && !buffer.empty()) {
    if (sink) sink(buffer);
    buffer.clear();
  }
}

// One poll loop over the child's three pipes until both outputs close or the deadline passes.
std::expected<ProcessResult, std::string> pump(const ProcessSpec& spec, const LineCallbacks* callbacks) {
  auto launcher =
      make_launcher(spec, static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDIN_PIPE | G_SUBPROCESS_FLAGS_STDOUT_PIPE |
                                                        G_SUBPROCESS_FLAGS_STDERR_PIPE));
  // This thread waits for the child, so it ends only when the whole process does.
  end_with_starting_thread(launcher.get());
  auto spawned = spawn_with(launcher.get(), spec);
  if (!spawned) return std::unexpected(spawned.error());
  GSubprocess* process = spawned->get();

  // The directions are crossed: the child's standard input is a stream this side writes, and its
  // outputs are streams this side reads.
  int in = output_fd(g_subprocess_get_stdin_pipe(process));
  int out = input_fd(g_subprocess_get_stdout_pipe(process));
  int err = input_fd(g_subprocess_get_stderr_pipe(process));
  // The loop below relies on calls that return at once: `drain` reads until the pipe is empty, and
  // a blocking write of a large input could stall while the child itself is stuck writing output
  // nobody reads.
  set_nonblocking(in);
  set_nonblocking(out);
  set_nonblocking(err);

  const std::string input = spec.stdin_data.value_or(std::string());
  std::size_t input_pos = 0;
  bool stdin_open = true;
  // Closing the pipe is what tells the child its input is complete. The flag makes repeated calls
  // harmless and also takes the pipe out of the poll set.
  auto close_stdin = [&] {
    if (stdin_open) {
      g_output_stream_close(g_subprocess_get_stdin_pipe(process), nullptr, nullptr);
      stdin_open = false;
    }
  };
  // Without this, a child that reads its input to the end would wait for data that never comes.
  if (input.empty()) close_stdin();

  ProcessResult result;
  std::string out_pending, err_pending;
  bool out_open = out >= 0, err_open = err >= 0;
  const auto deadline =
      spec.timeout ? std::chrono::steady_clock::now() + *spec.timeout : std::chrono::steady_clock::time_point::max();
  char chunk[65536];
  // Only the outputs keep the loop going. A child that closes both without reading its input ends
  // it, and the input left over is dropped.
  while (out_open || err_open) {
    pollfd fds[3];
    int count = 0;
    // Closed pipes take no slot, so positions shift between rounds: once standard output has
    // closed, standard error is in slot 0 and standard input in slot 1. An index of -1 means the
    // pipe was not polled this round.
    int out_index = -1, err_index = -1, in_index = -1;
    if (out_open) {
      out_index = count;
      fds[count++] = {out, POLLIN, 0};
    }
    if (err_open) {
      err_index = count;
      fds[count++] = {err, POLLIN, 0};
    }
    if (stdin_open) {
      in_index = count;
      fds[count++] = {in, POLLOUT, 0};
    }
    int wait_ms = -1;
    if (spec.timeout) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      // Output collected before the deadline stays in the result. The break leads to the common
      // wait below, which reaps the killed child.
      if (left.count() <= 0) {
        result.timed_out = true;
        g_subprocess_force_exit(process);
        break;
      }
      // One wait lasts at most a second, which also keeps the value within an `int`. A silent
      // child with a 2500 ms timeout is waited for in steps of about 1000, 1000 and 500 ms before
      // it is killed.
      wait_ms = static_cast<int>(std::min<long long>(left.count(), 1000));
    }
    const int ready = ::poll(fds, static_cast<nfds_t>(count), wait_ms);
    if (ready < 0) {
      // A signal handler interrupted the wait; the next round works out the remaining time anew.
      if (errno == EINTR) continue;
      g_subprocess_force_exit(process);
      return std::unexpected(fmt::format("failed to read from {}: {}", spec.program.string(), std::strerror(errno)));
    }
    auto drain = [&](int index, int fd, bool& open, std::string& text, std::string& pending,
                     const std::function<void(const std::string&)>* sink) {
      // A hang-up counts as readable too, because data can remain in the pipe after the child has
      // closed its end.
      if (index < 0 || !(fds[index].revents & (POLLIN | POLLHUP | POLLERR))) return;
      for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n > 0) {
          text.append(chunk, static_cast<std::size_t>(n));
          if (sink) {
            pending.append(chunk, static_cast<std::size_t>(n));
            emit_lines(pending, *sink, false);
          }
          continue;
        }
        // Nothing more for now: the pipe stays open and is polled again in the next round.
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
        // Zero bytes means end of file, and any other error is treated the same way. A last line
        // without a line end is handed on now.
        open = false;
        if (sink) emit_lines(pending, *sink, true);
        return;
      }
    };
    drain(out_index, out, out_open, result.stdout_text, out_pending, callbacks ? &callbacks->on_stdout : nullptr);
    drain(err_index, err, err_open, result.stderr_text, err_pending, callbacks ? &callbacks->on_stderr : nullptr);
    if (in_index >= 0 && (fds[in_index].revents & (POLLOUT | POLLERR | POLLHUP))) {
      if (fds[in_index].revents & (POLLERR | POLLHUP)) {
        close_stdin();
      } else {
        const ssize_t n = ::write(in, input.data() + input_pos, input.size() - input_pos);
        // A write may take only part of the input. If 65536 of 100000 bytes are accepted, the next
        // round continues at 65536 with the remaining 34464.
        if (n > 0) input_pos += static_cast<std::size_t>(n);
        if ((n < 0 && errno != EAGAIN && errno != EINTR) || input_pos >= input.size()) close_stdin();
      }
    }
  }
  // Closed before the wait, so that a child still reading its input sees the end of it and can
  // finish.
  close_stdin();
  g_subprocess_wait(process, nullptr, nullptr);
  fill_status(process, result);
  return result;
}

}  // namespace

std::expected<ProcessResult, std::string> run_process(const ProcessSpec& spec) { return pump(spec, nullptr); }

// The lines go to the callbacks and the full text is still collected in the result.
std::expected<ProcessResult, std::string> run_process_lines(const ProcessSpec& spec, const LineCallbacks& callbacks) {
  return pump(spec, &callbacks);
}

struct ChildProcess::Impl {
  SubprocessPtr process;
  // Kept as a copy because GLib stops giving an identifier once the child has ended.
  int pid = -1;
  bool detached = false;
};

ChildProcess::ChildProcess(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ChildProcess::ChildProcess(ChildProcess&&) noexcept = default;
ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    // The child held so far is ended first, as the destructor would do, so an assignment can block
    // for the grace period.
    if (impl_ && !impl_->detached) terminate();
    impl_ = std::move(other.impl_);
  }
  return *this;
}
ChildProcess::~ChildProcess() {
  if (impl_ && !impl_->detached) terminate();
}

std::expected<ChildProcess, std::string> ChildProcess::spawn(const ProcessSpec& spec, const Output& output) {
  int flags = 0;
  if (output.pipe_stdin) flags |= G_SUBPROCESS_FLAGS_STDIN_PIPE;
  // Each output has three possible targets: a pipe if asked for, else the file if one is named,
  // else nowhere. A pipe wins over a file, which is then not even opened.
  if (output.pipe_stdout)
    flags |= G_SUBPROCESS_FLAGS_STDOUT_PIPE;
  else if (!output.stdout_file)
    flags |= G_SUBPROCESS_FLAGS_STDOUT_SILENCE;
  if (output.pipe_stderr)
    flags |= G_SUBPROCESS_FLAGS_STDERR_PIPE;
  else if (!output.stderr_file)
    flags |= G_SUBPROCESS_FLAGS_STDERR_SILENCE;
  auto launcher = make_launcher(spec, static_cast<GSubprocessFlags>(flags));
  if (output.end_with_starting_thread) end_with_starting_thread(launcher.get());
  auto open_log = [](const std::filesystem::path& path) {
    // Appends to what is there and creates a missing file for the owner only. A path whose last
    // part is a symbolic link is refused, and the descriptor is not inherited by other programs
    // started meanwhile.
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
  };
  if (output.stdout_file && !output.pipe_stdout) {
    const int fd = open_log(*output.stdout_file);
    if (fd < 0)
      return std::unexpected(fmt::format("failed to open {}: {}", output.stdout_file->string(), std::strerror(errno)));
    // The launcher owns the descriptor from here on and closes it, also when a later step fails.
    g_subprocess_launcher_take_stdout_fd(launcher.get(), fd);
  }
  if (output.stderr_file && !output.pipe_stderr) {
    const int fd = open_log(*output.stderr_file);
    if (fd < 0)
      return std::unexpected(fmt::format("failed to open {}: {}", output.stderr_file->string(), std::strerror(errno)));
    g_subprocess_launcher_take_stderr_fd(launcher.get(), fd);
  }
  auto spawned = spawn_with(launcher.get(), spec);
  if (!spawned) return std::unexpected(spawned.error());
  auto impl = std::make_unique<Impl>();
  impl->process = std::move(*spawned);
  if (const char* id = g_subprocess_get_identifier(impl->process.get())) impl->pid = std::atoi(id);
  return ChildProcess(std::move(impl));
}

int ChildProcess::pid() const noexcept { return impl_ ? impl_->pid : -1; }

// Only sends the signal; the exit status is still collected by `wait()` or `terminate()`.
void ChildProcess::kill() {
  if (impl_) g_subprocess_force_exit(impl_->process.get());
}

// GLib drops the identifier once it has seen the child end, so null means the child is gone.
bool ChildProcess::running() { return impl_ && g_subprocess_get_identifier(impl_->process.get()) != nullptr; }

int ChildProcess::stdin_fd() const noexcept {
  return impl_ ? output_fd(g_subprocess_get_stdin_pipe(impl_->process.get())) : -1;
}
int ChildProcess::stdout_fd() const noexcept {
  return impl_ ? input_fd(g_subprocess_get_stdout_pipe(impl_->process.get())) : -1;
}

int ChildProcess::stderr_fd() const noexcept {
  return impl_ ? input_fd(g_subprocess_get_stderr_pipe(impl_->process.get())) : -1;
}

void ChildProcess::close_stdin() {
  if (!impl_) return;
  if (auto* stream = g_subprocess_get_stdin_pipe(impl_->process.get())) g_output_stream_close(stream, nullptr, nullptr);
}

// Ignores `detached`: an explicit call ends a detached child as well. An empty handle does
// nothing.
void ChildProcess::terminate(std::chrono::milliseconds grace) {
  if (!impl_) return;
  GSubprocess* process = impl_->process.get();
  if (g_subprocess_get_identifier(process)) {
    g_subprocess_send_signal(process, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + grace;
    // Checks every 10 ms, so a child that ends early does not cost the whole grace period.
    while (g_subprocess_get_identifier(process) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (g_subprocess_get_identifier(process)) g_subprocess_force_exit(process);
  }
  g_subprocess_wait(process, nullptr, nullptr);
}

// An empty handle returns the default result, with `exited` false and `exit_code` -1. The text
// fields stay empty here, and piped output must be read by the owner: a child blocked on a full
// pipe never ends, and neither does this wait.
ProcessResult ChildProcess::wait() {
  ProcessResult result;
  if (!impl_) return result;
  g_subprocess_wait(impl_->process.get(), nullptr, nullptr);
  fill_status(impl_->process.get(), result);
  return result;
}

void ChildProcess::detach() noexcept {
  if (impl_) impl_->detached = true;
}

std::optional<std::filesystem::path> find_in_search_path(const std::string& name, const std::string& search_path) {
  if (name.empty() || name.find('/') != std::string::npos) return std::nullopt;
  std::size_t start = 0;
  // `<=` lets the last entry be handled like the others: `start` then moves one past the end and
  // the loop stops. In "/usr/bin:bin:/bin", the middle entry is skipped as relative.
  while (start <= search_path.size()) {
    auto end = search_path.find(':', start);
    if (end == std::string::npos) end = search_path.size();
    const std::string entry = search_path.substr(start, end - start);
    start = end + 1;
    if (entry.empty() || entry.front() != '/') continue;
    const std::filesystem::path candidate = std::filesystem::path(entry) / name;
    std::error_code ec;
    // Folders usually carry the execute bit too, so the file type is checked as well.
    if (std::filesystem::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

unsigned usable_cpu_count() noexcept {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
    return static_cast<unsigned>(CPU_COUNT(&set));
  // `hardware_concurrency()` may return 0 when the count is unknown, hence the lower bound of 1.
  return std::max(1U, std::thread::hardware_concurrency());
}

}  // namespace korvel::platform
