#pragma once

#include <functional>
#include <memory>

namespace korvel::platform {

// Runs `pass(first_row, end_row)` over [0, rows) split into bands spread over a process-wide pool
// of worker threads (one per hardware thread; the calling thread works too) and returns when every
// band is done. Bands are disjoint, so a pass that writes only its own rows needs no lock.
// Any thread may call it; a call made from inside a band runs serially on that thread, and two
// callers on different threads take turns. `pass` must not throw.
void parallel_rows(int rows, const std::function<void(int first_row, int end_row)>& pass);

// Number of threads a pass on this thread is spread over (workers plus the caller).
[[nodiscard]] unsigned parallel_rows_width() noexcept;

// While one lives, `parallel_rows` calls made on the thread that made it run serially on that
// thread: for threads that work beside the pool (a decoder's own thread) and would otherwise wait
// their turn behind it. Scopes nest; the thread's previous mode comes back when one ends.
class SerialRowsScope {
 public:
  SerialRowsScope() noexcept;
  ~SerialRowsScope();
  SerialRowsScope(const SerialRowsScope&) = delete;
  SerialRowsScope& operator=(const SerialRowsScope&) = delete;

 private:
  bool previous_;
};

// While one lives, `parallel_rows` calls made on the thread that made it are spread over that thread
// and `helpers` threads of the scope's own, never queued behind the process-wide pool: for a thread
// that works beside the pool on passes too long to run serially (a decoder converting its frames).
// Made and dropped on the same thread; scopes nest like SerialRowsScope.
class OwnRowsScope {
 public:
  explicit OwnRowsScope(unsigned helpers);
  ~OwnRowsScope();
  OwnRowsScope(const OwnRowsScope&) = delete;
  OwnRowsScope& operator=(const OwnRowsScope&) = delete;

  struct Pool;  // the scope's threads, known to the pool module only

 private:
  std::unique_ptr<Pool> pool_;
  Pool* previous_pool_;
  bool previous_serial_;
};

}  // namespace korvel::platform
