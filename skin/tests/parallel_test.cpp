/*
 * Checks that loops split over threads still act like serial ones: rows run once, the call returns
 * after its work is done, and an exception reaches the caller. The split arithmetic is tested from
 * explicit arguments, while the loop tests run bodies that record what happened in counters read
 * after the loop returns. Short ranges stay on the calling thread, and a loop started inside
 * another's body runs serially on that body's thread.
 */
#include "skin/parallel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace {

using korvel_parallel::ChunkCount;
using korvel_parallel::ClampWorkerCount;
using korvel_parallel::ForRange;
using korvel_parallel::ForRows;

TEST(RowParallel, ChunkCountsFollowWorkersAndGrain) {
  struct Case {
    const char* name;
    int n, grain, workers;
    bool inside;
    int want;
  };
  // A result of 0 means no split. With grain 8, 15 rows hold one full grain and give 0, while 16
  // give 2. 1000 rows would hold 125 grains but stop at 16, four per worker here.
  const Case cases[] = {
      {"empty", 0, 8, 4, false, 0},
      {"shorter than two grains", 15, 8, 4, false, 0},
      {"two grains", 16, 8, 4, false, 2},
      {"many rows", 1000, 8, 4, false, 16},
      {"forty rows", 40, 8, 4, false, 5},
      {"one worker", 1000, 8, 1, false, 0},
      {"inside a worker", 1000, 8, 4, true, 0},
      {"grain below 2 counts as 1", 3, 0, 4, false, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ChunkCount(c.n, c.grain, c.workers, c.inside), c.want);
  }
  EXPECT_EQ(ClampWorkerCount(64), 32);
  EXPECT_EQ(ClampWorkerCount(0), 1);
  EXPECT_EQ(ClampWorkerCount(6), 6);
  EXPECT_GE(korvel_parallel::WorkerCount(), 1);
  EXPECT_LE(korvel_parallel::WorkerCount(), 32);
}

TEST(RowParallel, EveryRowRunsExactlyOnce) {
  // 15 and 16 lie either side of two grains of 8; 17 and 1081 leave a remainder of one row.
  for (int n : {1, 15, 16, 17, 40, 1000, 1081}) {
    SCOPED_TRACE(n);
    std::vector<std::atomic<int>> seen(n);
    ForRows(n, [&](int i) { seen[i].fetch_add(1); });
    for (int i = 0; i < n; ++i) ASSERT_EQ(seen[i].load(), 1) << "row " << i;

    std::mutex m;
    std::vector<std::pair<int, int>> ranges;
    ForRange(n, 8, [&](int b, int e) {
      std::lock_guard lock(m);
      ranges.emplace_back(b, e);
    });
    // Chunks may finish in any order. Once sorted, each range must begin where the last ended, so
    // a gap or an overlap shows.
    std::sort(ranges.begin(), ranges.end());
    int next = 0;
    for (const auto& [b, e] : ranges) {
      EXPECT_EQ(b, next);
      EXPECT_LT(b, e);
      next = e;
    }
    EXPECT_EQ(next, n);
  }
}

// Loops follow one another faster than workers fall asleep, and callers on several threads take
// turns: every loop still sees each of its rows once, and none sees another loop's rows.
TEST(RowParallel, LoopsInQuickSuccessionFromSeveralThreadsCoverTheirOwnRows) {
  constexpr int kThreads = 4, kLoops = 300;
  std::atomic<int> faults{0};
  std::vector<std::thread> callers;
  for (int t = 0; t < kThreads; ++t) {
    callers.emplace_back([&faults, t] {
      for (int loop = 0; loop < kLoops; ++loop) {
        // Lengths vary from 16 to 515, for example 27 for loop 0 of thread 1, so a row taken from
        // another loop upsets the counts.
        const int n = 16 + (loop * 37 + t * 11) % 500;
        // The counters die with each pass, so no worker may still run the body once ForRows has
        // returned.
        std::vector<std::atomic<int>> seen(static_cast<std::size_t>(n));
        ForRows(
            n, [&](int i) { seen[static_cast<std::size_t>(i)].fetch_add(1); }, 2);
        for (const auto& count : seen) {
          if (count.load() != 1) faults.fetch_add(1);
        }
        if (loop % 50 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));  // workers go to sleep
      }
    });
  }
  for (auto& caller : callers) caller.join();
  EXPECT_EQ(faults.load(), 0);
}

TEST(RowParallel, ShortRangesStayOnTheCallingThread) {
  const auto caller = std::this_thread::get_id();
  std::atomic<int> elsewhere{0};
  ForRows(15, [&](int) {
    if (std::this_thread::get_id() != caller) ++elsewhere;
  });
  EXPECT_EQ(elsewhere.load(), 0);
  EXPECT_FALSE(korvel_parallel::InsideWorker());
}

TEST(RowParallel, NestedLoopsRunSeriallyAndCoverAllRows) {
  constexpr int outer = 64, inner = 200;
  std::vector<std::vector<int>> seen(outer, std::vector<int>(inner, 0));
  std::atomic<int> nested_elsewhere{0};
  ForRows(outer, [&](int y) {
    const auto here = std::this_thread::get_id();
    EXPECT_TRUE(korvel_parallel::InsideWorker());
    ForRows(inner, [&](int x) {
      if (std::this_thread::get_id() != here) ++nested_elsewhere;
      // A plain int is enough, because one thread runs the whole inner loop of a row.
      ++seen[y][x];
    });
  });
  EXPECT_EQ(nested_elsewhere.load(), 0);
  for (const auto& row : seen) {
    for (int v : row) ASSERT_EQ(v, 1);
  }
  EXPECT_FALSE(korvel_parallel::InsideWorker());
}

TEST(RowParallel, FirstExceptionReachesTheCallerAfterAllChunksEnd) {
  constexpr int n = 1000;
  std::vector<std::atomic<int>> seen(n);
  bool thrown = false;
  try {
    ForRows(n, [&](int i) {
      if (i == 500) throw std::runtime_error("row 500");
      seen[i].fetch_add(1);
    });
  } catch (const std::runtime_error& e) {
    thrown = true;
    EXPECT_STREQ(e.what(), "row 500");
  }
  EXPECT_TRUE(thrown);
  // Rows far from the failing one belong to other chunks and still ran.
  EXPECT_EQ(seen[0].load(), 1);
  EXPECT_EQ(seen[999].load(), 1);
  // Row 500 throws before it is counted.
  EXPECT_EQ(seen[500].load(), 0);

  // A serial loop throws straight through as well.
  EXPECT_THROW(ForRows(3,
                       [](int i) {
                         if (i == 1) throw std::logic_error("serial");
                       }),
               std::logic_error);
  // The flag must be cleared after a throw too, or later loops on this thread would count as
  // nested and never split.
  EXPECT_FALSE(korvel_parallel::InsideWorker());
}

}  // namespace
