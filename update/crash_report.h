#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::update {

// Installs the crash-log hook for the whole process: a std::terminate handler and handlers for
// SIGSEGV, SIGABRT, SIGBUS, SIGFPE and SIGILL. On a fatal error of any thread the hook writes
// "crash-<stamp>.log" into `crash_log_dir()` (title, time, thread, place, message, call stack),
// then hands over to the handler that was installed before. Call once, first thing at start-up,
// on the main thread. Cannot fail.
void install_panic_hook(std::string_view version);

// A fatal error raised by the program's own code: writes the crash log with this message and
// source position, prints the message to standard error and aborts.
[[noreturn]] void panic(std::string_view message,
                        std::source_location where = std::source_location::current()) noexcept;

// The folder crash logs are written to (the program's log folder).
[[nodiscard]] std::filesystem::path crash_log_dir();

// Local time as "YYYYmmdd-HHMMSS" from the `date` program, or the epoch seconds when `date` cannot
// give it.
[[nodiscard]] std::string local_stamp();

// One crash log of this program ("app") or a crash report the system kept for it ("system").
struct CrashLogInfo {
  std::string path;
  std::string name;
  std::uint64_t modified_secs = 0;  // 0 when unreadable
  std::string kind;                 // "app" or "system"
};
// {"path", "name", "modifiedSecs", "kind"} in this order.
[[nodiscard]] nlohmann::ordered_json to_json(const CrashLogInfo& info);

// Where crash logs are looked for: this program's crash-log folder and the system's crash-dump
// folder (systemd-coredump keeps one "core.<program>.…" file per crash there).
struct CrashLogFolders {
  std::filesystem::path app;
  std::filesystem::path system;
};
[[nodiscard]] CrashLogFolders default_crash_log_folders();

// Every crash log and system crash report, newest first (app logs first when equally new).
// Folders that cannot be listed add nothing. Never fails.
[[nodiscard]] std::vector<CrashLogInfo> collect_crash_logs(
    const CrashLogFolders& folders = default_crash_log_folders());

// At most the five newest reports modified after the last acknowledgement (or, without one, in
// the last three days). Never fails.
[[nodiscard]] std::vector<CrashLogInfo> pending_crash_reports(
    const CrashLogFolders& folders = default_crash_log_folders());

// Records now as the last acknowledgement: writes a fresh stamp into ".last-acknowledged" in the
// crash-log folder. Fails with the system's error text.
[[nodiscard]] std::expected<void, std::string> acknowledge_crash_reports(
    const std::filesystem::path& crash_dir = crash_log_dir());

}  // namespace korvel::update
