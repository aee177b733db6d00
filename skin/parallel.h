#pragma once

// Row-parallel loops of the skin engine, spread over the skin engine's own worker threads (apart
// from the compositor's row pool, `platform/image/row_pool.h`, so that the passes of a frame never
// wait behind other work on it). A loop decides between parallel and serial work, keeps loops
// started inside a chunk serial, and brings the first exception a body throws back to the caller.
// Idle workers look for the next loop a short while before they sleep.

#include <functional>

namespace korvel_parallel {

// Threads a loop may use: the hardware concurrency, clamped to 1..32, fixed on first use.
[[nodiscard]] int WorkerCount();

// The worker count for a reported hardware concurrency (0 when unknown): clamped to 1..32.
[[nodiscard]] int ClampWorkerCount(unsigned reported) noexcept;

// True on a thread while it runs a chunk of a parallel loop; such a thread runs further loops
// serially. The reference is the calling thread's own flag.
[[nodiscard]] bool& InsideWorker() noexcept;

// The number of chunks `ForRange` cuts n items into, at the given grain and worker count; 0 means
// the loop runs serially on the calling thread.
[[nodiscard]] int ChunkCount(int n, int grain, int workers, bool insideWorker) noexcept;

// Calls body(begin, end) on half-open sub-ranges that together cover 0..n-1 exactly once, and
// returns when all are done. The caller blocks meanwhile, so a body may use the caller's locals by
// reference. If bodies throw, the other chunks still finish and the first exception is rethrown
// here; the chunk that threw stops at its failing item.
void ForRange(int n, int grain, const std::function<void(int begin, int end)>& body);

// Calls body(i) once for every i in 0..n-1, in increasing order within a chunk.
template <class Body>
void ForRows(int n, Body&& body, int grain = 8) {
  ForRange(n, grain, [&body](int begin, int end) {
    for (int i = begin; i < end; ++i) body(i);
  });
}

}  // namespace korvel_parallel
