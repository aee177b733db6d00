/*
 * Spreads picture analysis over threads that share one locked queue. submit pairs a picture with a
 * promise and hands back its future; a worker takes the oldest job, analyses it outside the lock
 * and fulfils the promise. Jobs may finish out of order. On destruction the workers leave only
 * once the queue is empty, so jobs already queued still get their lines.
 */
#include "tools/framescout/analysis_pool.h"

#include "platform/system/process.h"
#include "tools/framescout/frame_analysis.h"

#include <opencv2/core/mat.hpp>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace korvel::framescout {

struct AnalysisPool::Shared {
  struct Job {
    platform::PackedImage picture;
    double t = 0;
    std::promise<SampleLine> result;
  };

  std::mutex mutex;
  std::condition_variable wake;
  std::deque<Job> jobs;
  bool stopping = false;
  std::vector<std::thread> threads;

  void work(SampleAnalyser analyser) {
    for (;;) {
      Job job;
      {
        std::unique_lock lock(mutex);
        // The condition is tested under the lock before sleeping, so a job or a stop that came
        // earlier is not missed.
        wake.wait(lock, [this] { return stopping || !jobs.empty(); });
        if (jobs.empty()) return;  // stopping, and nothing left to do
        job = std::move(jobs.front());
        jobs.pop_front();
      }
      SampleLine line;
      // Set before the analysis, so that a line left as it is by an exception still carries its
      // time.
      line.t = job.t;
      try {
        // The Mat borrows the job's pixels without copying them, reading rows as tightly packed;
        // job lives until the end of this turn of the loop.
        const cv::Mat picture(job.picture.height, job.picture.width, CV_8UC1, job.picture.pixels.data());
        line = analyser.analyse(picture, job.t);
      } catch (const std::exception&) {
        // A sample is always answered; its lists stay empty.
      }
      job.result.set_value(std::move(line));
    }
  }
};

std::size_t default_worker_count() noexcept {
  // One core gives 0, raised to 1; 6 cores give 3; 16 give 8, cut to 4.
  const unsigned cores = korvel::platform::usable_cpu_count();
  return std::clamp<std::size_t>(cores / 2, 1, 4);
}

std::expected<std::unique_ptr<AnalysisPool>, std::string> AnalysisPool::create(std::size_t workers) {
  workers = std::max<std::size_t>(workers, 1);
  // Every analyser is made before the first thread starts, so a failure here leaves no thread to
  // join.
  std::vector<SampleAnalyser> analysers;
  for (std::size_t k = 0; k < workers; ++k) {
    auto analyser = SampleAnalyser::create();
    if (!analyser) return std::unexpected(analyser.error());
    analysers.push_back(std::move(*analyser));
  }
  std::unique_ptr<AnalysisPool> pool(new AnalysisPool());
  pool->shared_ = std::make_unique<Shared>();
  try {
    for (SampleAnalyser& analyser : analysers) {
      // The lambda is mutable so that its analyser can be moved out. The raw pointer stays good
      // because the destructor joins the threads before shared_ is released.
      pool->shared_->threads.emplace_back([shared = pool->shared_.get(), analyser = std::move(analyser)]() mutable {
        shared->work(std::move(analyser));
      });
    }
  } catch (const std::system_error& error) {
    // Fewer threads than asked for still serve the queue; with none, a submitted job would never
    // be answered.
    if (pool->shared_->threads.empty()) return std::unexpected(std::string("no worker thread: ") + error.what());
  }
  return pool;
}

AnalysisPool::~AnalysisPool() {
  if (!shared_) return;
  {
    std::lock_guard lock(shared_->mutex);
    shared_->stopping = true;
  }
  shared_->wake.notify_all();
  for (std::thread& thread : shared_->threads) thread.join();
}

std::future<SampleLine> AnalysisPool::submit(platform::PackedImage picture, double t) {
  Shared::Job job{std::move(picture), t, {}};
  // The future has to be taken before the job, and the promise in it, moves into the queue.
  std::future<SampleLine> result = job.result.get_future();
  {
    std::lock_guard lock(shared_->mutex);
    shared_->jobs.push_back(std::move(job));
  }
  shared_->wake.notify_one();
  return result;
}

std::size_t AnalysisPool::workers() const noexcept { return shared_->threads.size(); }

}  // namespace korvel::framescout
