/*
 * Appends timed lines to the file that an environment variable names, opening it once at the first
 * mark and sharing it between threads, under its lock, for the rest of the run.
 */
#include "platform/system/startup_trace.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>

namespace korvel::platform {
namespace {

struct TraceFile {
  std::mutex lock;
  std::FILE* file = nullptr;
};

// Opened on the first mark; the variable is read once.
TraceFile* trace_file() {
  static TraceFile* trace = []() -> TraceFile* {
    const char* path = std::getenv("KORVEL_STARTUP_TRACE");
    if (!path || !*path) return nullptr;
    std::FILE* file = std::fopen(path, "ae");
    if (!file) return nullptr;
    auto* opened = new TraceFile;
    opened->file = file;
    return opened;
  }();
  return trace;
}

}  // namespace

void mark_startup(std::string_view name) {
  TraceFile* trace = trace_file();
  if (!trace) return;
  // The time is taken before waiting for the lock, so the wait is not counted; lines from several
  // threads may therefore be slightly out of order.
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const double ms = static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
  std::lock_guard guard(trace->lock);
  std::fprintf(trace->file, "%.3f %.*s\n", ms, static_cast<int>(name.size()), name.data());
  std::fflush(trace->file);
}

}  // namespace korvel::platform
