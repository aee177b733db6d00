#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace korvel::update {

// A program started once this process is gone: a detached child (its own session, standard
// streams on /dev/null, no descriptors of ours) waits until this process has ended, or until
// `wait_limit_seconds` have passed, and then runs `program` directly — no shell. The wait ends
// when the last copy of a pipe's write end closes; this handle holds it, and the process's exit
// closes it. `release()` closes it early (what exiting would do).
class RelaunchGate {
 public:
  RelaunchGate(RelaunchGate&& other) noexcept;
  RelaunchGate& operator=(RelaunchGate&& other) noexcept;
  RelaunchGate(const RelaunchGate&) = delete;
  RelaunchGate& operator=(const RelaunchGate&) = delete;
  ~RelaunchGate();

  // Closes the write end: the waiting child starts the program now.
  void release() noexcept;
  // Keeps the write end open until the process exits (for the program's own relaunch).
  void keep_until_exit() noexcept;

 private:
  friend std::expected<RelaunchGate, std::string> start_after_exit(const std::filesystem::path&, int);
  explicit RelaunchGate(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// Starts the waiting child. Fails with the system's error text when it cannot be started.
// Any thread; the child calls only async-signal-safe functions before it runs the program.
[[nodiscard]] std::expected<RelaunchGate, std::string> start_after_exit(const std::filesystem::path& program,
                                                                        int wait_limit_seconds = 30);

}  // namespace korvel::update
