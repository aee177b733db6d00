#pragma once

#include <filesystem>
#include <source_location>
#include <string>
#include <string_view>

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

}  // namespace korvel::update
