#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvel::platform {

// One child process to start: a program and its arguments, never a shell string.
struct ProcessSpec {
  std::filesystem::path program;  // absolute path, or a name looked up in the search path
  std::vector<std::string> args;  // arguments after the program name
  std::optional<std::filesystem::path> working_dir;
  std::map<std::string, std::string> env;            // set on top of the inherited environment
  std::vector<std::string> unset_env;                // removed from the inherited environment
  std::optional<std::string> stdin_data;             // written to standard input, then closed; empty input otherwise
  std::optional<std::chrono::milliseconds> timeout;  // the child is killed when it runs longer
};

// How a finished child ended, with everything it wrote.
struct ProcessResult {
  int exit_code = -1;      // valid when `exited`
  bool exited = false;     // ended by itself (not by a signal)
  int term_signal = 0;     // the signal that ended it, when not `exited`
  bool timed_out = false;  // killed because `timeout` passed
  std::string stdout_text;
  std::string stderr_text;

  [[nodiscard]] bool succeeded() const noexcept { return exited && exit_code == 0 && !timed_out; }
};

// Runs a child to its end and collects its output. Fails only when it cannot be started.
// Blocking; any thread may call it. The child never outlives this process: should the process end
// while it waits (an exit, a crash, a kill), the system kills the child too.
[[nodiscard]] std::expected<ProcessResult, std::string> run_process(const ProcessSpec& spec);

// Runs a child and hands each line of its standard output and standard error to the callbacks as
// it arrives (without the line end). Blocking; the callbacks run on the calling thread.
struct LineCallbacks {
  std::function<void(const std::string&)> on_stdout;
  std::function<void(const std::string&)> on_stderr;
};
[[nodiscard]] std::expected<ProcessResult, std::string> run_process_lines(const ProcessSpec& spec,
                                                                          const LineCallbacks& callbacks);

// A long-lived child (a service, a plug-in server). Owns the process: destroying the handle
// without `detach()` kills and reaps it. Standard streams: input is a pipe the owner may write,
// output and error go to the given files (appended) or are discarded. Not thread-safe.
class ChildProcess {
 public:
  struct Output {
    std::optional<std::filesystem::path> stdout_file;
    std::optional<std::filesystem::path> stderr_file;
    bool pipe_stdin = false;
    bool pipe_stdout = false;  // read with `stdout_fd()` instead of a file
    bool pipe_stderr = false;  // read with `stderr_fd()` instead of a file
    // The system kills the child when the thread that starts it ends, so a child that thread waits
    // for never outlives this process. Only for a child its starting thread waits for: a pool
    // thread that ends would take a long-lived child with it.
    bool end_with_starting_thread = false;
  };

  [[nodiscard]] static std::expected<ChildProcess, std::string> spawn(const ProcessSpec& spec, const Output& output);

  ChildProcess(ChildProcess&&) noexcept;
  ChildProcess& operator=(ChildProcess&&) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  // The process id the child was started with (also after it has ended; -1 for an empty handle).
  [[nodiscard]] int pid() const noexcept;
  [[nodiscard]] bool running();
  // Standard input and output as plain descriptors (-1 when not piped). Owned by the handle.
  [[nodiscard]] int stdin_fd() const noexcept;
  [[nodiscard]] int stdout_fd() const noexcept;
  [[nodiscard]] int stderr_fd() const noexcept;
  void close_stdin();
  // Forces the child to end at once (SIGKILL). A child that has already ended is left alone: its
  // process id may belong to another process by now. Any thread may call it while the owner reads
  // the child's output or waits for it.
  void kill();
  // Sends SIGTERM, waits up to `grace`, then SIGKILL; reaps the child.
  void terminate(std::chrono::milliseconds grace = std::chrono::milliseconds(1500));
  // Waits for the child to end; returns its exit status as in ProcessResult.
  ProcessResult wait();
  // Lets the child live on after the handle is gone.
  void detach() noexcept;

 private:
  struct Impl;
  explicit ChildProcess(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// The first executable named `name` in the given search path (colon separated). Empty and
// relative entries are never searched.
[[nodiscard]] std::optional<std::filesystem::path> find_in_search_path(const std::string& name,
                                                                       const std::string& search_path);

// How many processors this process may run on: its CPU affinity (a `taskset` or a container's CPU set),
// at least 1; the hardware's count when the affinity cannot be read. Worker pools size themselves by it.
[[nodiscard]] unsigned usable_cpu_count() noexcept;

}  // namespace korvel::platform
