/*
 * Tests float RGBA pictures with their 8 and 16-bit conversions, and the splitting of rows over
 * threads. The picture tests build small images, convert them and compare the codes or floats with
 * values worked out by hand. The row tests count the visits to each row, once with a pass nested
 * in another and once in a scope with its own threads while a second thread keeps the shared pool
 * busy. Promises order those two threads, and the test takes a time limit as the sign that the
 * scoped pass was blocked.
 */
#include "platform/image/image.h"

#include "platform/image/row_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <future>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace korvel::platform {
namespace {

TEST(ImageTest, RefusesSizesOutOfRange) {
  struct Case {
    int width;
    int height;
  };
  for (const Case c : {Case{0, 10}, Case{10, 0}, Case{-3, 4}, Case{Image::kMaxEdge + 1, 1}}) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    auto image = Image::create(c.width, c.height);
    ASSERT_FALSE(image.has_value());
    EXPECT_NE(image.error().find("out of range"), std::string::npos);
  }
  auto ok = Image::create(3, 2);
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(ok->at(2, 1), Rgba{});
}

TEST(ImageTest, EightAndSixteenBitRoundTripWithStrideAndClamping) {
  // Two rows of two pixels, rows padded to 12 bytes.
  const std::vector<std::uint8_t> bytes = {255, 0,  128, 255, 1,   2,   3,   4, 99, 99, 99, 99,
                                           10,  20, 30,  40,  250, 251, 252, 0, 99, 99, 99, 99};
  // With a stride of 12, pixel (1, 1) starts at byte 12 + 4 = 16, where 250 is. Reading the rows
  // as 8 bytes long would take the 99 padding for row 1.
  auto image = import_rgba8(bytes.data(), 2, 2, 12);
  ASSERT_TRUE(image.has_value());
  EXPECT_FLOAT_EQ(image->at(0, 0).b, 128.0F / 255.0F);
  EXPECT_FLOAT_EQ(image->at(1, 1).r, 250.0F / 255.0F);

  // The filler 7 is not among the expected bytes, so a byte left unwritten shows up in the
  // comparison.
  std::vector<std::uint8_t> back(16, 7);
  export_rgba8(*image, back.data());
  const std::vector<std::uint8_t> packed = {255, 0, 128, 255, 1, 2, 3, 4, 10, 20, 30, 40, 250, 251, 252, 0};
  EXPECT_EQ(back, packed);

  // One pixel covers each case: 1.7 is cut to 65535, −0.3 and NaN give 0, and 0.5 × 65535 =
  // 32767.5 rounds up to 32768.
  image->at(0, 0) = Rgba{1.7F, -0.3F, 0.5F, std::nanf("")};
  std::vector<std::uint16_t> deep(16);
  export_rgba16(*image, deep.data());
  EXPECT_EQ(deep[0], 65535);
  EXPECT_EQ(deep[1], 0);
  EXPECT_EQ(deep[2], 32768);
  EXPECT_EQ(deep[3], 0);
  auto again = import_rgba16(deep.data(), 2, 2);
  ASSERT_TRUE(again.has_value());
  EXPECT_FLOAT_EQ(again->at(0, 0).r, 1.0F);
}

TEST(ImageTest, PremultiplyAndBackLeavesClearPixelsZero) {
  auto image = Image::create(2, 1);
  ASSERT_TRUE(image.has_value());
  image->at(0, 0) = Rgba{0.8F, 0.4F, 0.2F, 0.5F};
  // Alpha 0 wipes out the colour when premultiplied, so the way back has to give zero instead of
  // dividing by zero.
  image->at(1, 0) = Rgba{0.8F, 0.4F, 0.2F, 0.0F};
  premultiply(*image);
  EXPECT_FLOAT_EQ(image->at(0, 0).r, 0.4F);
  unpremultiply(*image);
  EXPECT_FLOAT_EQ(image->at(0, 0).r, 0.8F);
  EXPECT_FLOAT_EQ(image->at(0, 0).g, 0.4F);
  EXPECT_EQ(image->at(1, 0), Rgba{});
}

TEST(RowPoolTest, EveryRowRunsOnceEvenWhenPassesNest) {
  constexpr int kRows = 1000;
  std::vector<std::atomic<int>> seen(kRows);
  std::atomic<int> inner_rows{0};
  parallel_rows(kRows, [&](int first, int end) {
    // A row that was skipped would count 0 and a row handed to two bands would count 2. The
    // counters are atomic because bands may run on different threads.
    for (int y = first; y < end; ++y) seen[y].fetch_add(1);
    parallel_rows(3, [&](int a, int b) { inner_rows.fetch_add(b - a); });
  });
  for (int y = 0; y < kRows; ++y) ASSERT_EQ(seen[y].load(), 1) << "row " << y;
  // Each outer band runs a full inner pass that adds 3 in total, so the sum is a multiple of 3
  // however many bands there are.
  EXPECT_EQ(inner_rows.load() % 3, 0);
  EXPECT_GT(inner_rows.load(), 0);
  EXPECT_GE(parallel_rows_width(), 1U);
}

TEST(RowPoolTest, AnOwnScopeSpreadsPassesOverItsThreadsWhileTheSharedPoolIsBusy) {
  // A pass on the shared pool that holds it until released.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<void> holding;
  std::thread holder([&] {
    bool told = false;
    parallel_rows(2, [&](int, int) {
      if (!std::exchange(told, true)) holding.set_value();
      released.wait();
    });
  });
  holding.get_future().wait();

  // Runs on a thread of its own, so a pass stuck behind the shared pool shows as a timeout and the
  // test can still release it.
  auto scoped = std::async(std::launch::async, [] {
    OwnRowsScope own(2);
    constexpr int kRows = 600;
    std::vector<std::atomic<int>> seen(kRows);
    std::mutex mutex;
    std::set<std::thread::id> threads;
    parallel_rows(kRows, [&](int first, int end) {
      {
        std::lock_guard lock(mutex);
        threads.insert(std::this_thread::get_id());
      }
      for (int y = first; y < end; ++y) seen[y].fetch_add(1);
      // Long enough bands that the helpers take some.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    int once = 0;
    for (const auto& row : seen) once += row.load() == 1 ? 1 : 0;
    return std::tuple{once, threads.size(), parallel_rows_width()};
  });
  const bool finished = scoped.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  // Release and join come before the assertion: a failed `ASSERT_TRUE` returns at once, and
  // destroying a thread that is still joinable ends the program.
  release.set_value();
  holder.join();
  ASSERT_TRUE(finished) << "the scoped pass waited for the shared pool";
  const auto [once, threads, width] = scoped.get();
  EXPECT_EQ(once, 600);
  EXPECT_GT(threads, 1U);
  EXPECT_LE(threads, 3U);
  // The scope's 2 threads and the calling thread make 3. More than one of them must have run a
  // band.
  EXPECT_EQ(width, 3U);
}

}  // namespace
}  // namespace korvel::platform

namespace korvel::platform {
namespace {

TEST(ImageTest, ReusedPixelMemoryStartsTransparentAndClonesAreDeep) {
  {
    auto big = Image::create(512, 256);
    ASSERT_TRUE(big.has_value());
    big->fill(Rgba{1, 2, 3, 4});
  }
  // A picture of the same size now likely reuses that memory; `create` must still clear it.
  auto again = Image::create(512, 256);
  ASSERT_TRUE(again.has_value());
  for (const Rgba& p : again->pixels()) ASSERT_EQ(p, Rgba{});
  again->at(5, 5) = Rgba{0.5F, 0, 0, 1};
  Image copy = again->clone();
  // Changing the source after cloning shows that the copy owns its pixels: it keeps 0.5 while the
  // source goes to 0.25.
  again->at(5, 5).r = 0.25F;
  EXPECT_EQ(copy.at(5, 5).r, 0.5F);
}

}  // namespace
}  // namespace korvel::platform
