/*
 * Shares the numbered tasks of one job between the calling thread and sleeping workers. Run
 * publishes the job under lock_ and raises generation_ to wake them; everyone taking part then
 * draws indices from next_ until none are left. The last worker to finish signals finished_, and
 * only then does Run clear the job and return.
 */
#include "render/raster/raster_worker_pool.h"

#include <algorithm>
#include <cstdlib>

namespace vxm {

RasterWorkerPool& RasterWorkerPool::Shared() {
  static RasterWorkerPool pool;
  return pool;
}

int RasterWorkerPool::MachineThreads() {
  // VXM_RASTER_THREADS=N asks for N threads (1: no bands) instead.
  if (const char* asked = std::getenv("VXM_RASTER_THREADS")) {
    char* end = nullptr;
    const long n = std::strtol(asked, &end, 10);
    // Rejects empty text, trailing characters and values below 1, falling back to the hardware
    // count; 20 is cut to 8.
    if (end != asked && *end == '\0' && n >= 1) return int(std::min<long>(n, kMaxThreads));
  }
  const unsigned n = std::thread::hardware_concurrency();
  // hardware_concurrency may return 0 when the count is unknown, hence the lower bound.
  return std::clamp(int(n), 1, kMaxThreads);
}

RasterWorkerPool::~RasterWorkerPool() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : workers_) t.join();
}

bool RasterWorkerPool::StartWorkers() {
  if (!workers_.empty()) return true;
  for (int i = 0; i < kMaxThreads - 1; ++i) {
    try {
      workers_.emplace_back([this, i] { WorkerLoop(i); });
    } catch (...) {
      // A failed thread start is tolerated: the pool carries on with the workers it already has.
      break;
    }
  }
  return !workers_.empty();
}

void RasterWorkerPool::TakeTasks() {
  // Each thread's last draw overshoots: 3 tasks on 2 threads leave next_ at 5.
  for (int i = next_.fetch_add(1); i < count_; i = next_.fetch_add(1)) task_(argument_, i);
}

void RasterWorkerPool::WorkerLoop(int index) {
  uint64_t seen = 0;
  std::unique_lock<std::mutex> guard(lock_);
  for (;;) {
    wake_.wait(guard, [&] { return stopping_ || generation_ != seen; });
    if (stopping_) return;
    seen = generation_;
    if (index >= activeWorkers_) continue;
    guard.unlock();
    TakeTasks();
    guard.lock();
    if (--running_ == 0) finished_.notify_all();
  }
}

bool RasterWorkerPool::Run(int count, int threads, Task task, Lead lead, void* argument) {
  // A task that asks again (on the calling thread or a worker) is refused.
  if (count <= 0 || caller_.load() == std::this_thread::get_id()) return false;
  // The caller test must come first, because try_lock on a std::mutex the thread already owns is
  // undefined.
  std::unique_lock<std::mutex> run(runLock_, std::try_to_lock);
  if (!run.owns_lock()) return false;
  caller_.store(std::this_thread::get_id());
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (!StartWorkers()) {
      caller_.store(std::thread::id());
      return false;
    }
    task_ = task;
    argument_ = argument;
    count_ = count;
    next_.store(0);
    activeWorkers_ = std::clamp(threads - 1, 0, int(workers_.size()));
    running_ = activeWorkers_;
    ++generation_;
  }
  wake_.notify_all();
  if (lead) lead(argument);
  TakeTasks();
  std::unique_lock<std::mutex> guard(lock_);
  // Running out of indices does not mean that the workers' last tasks are done.
  finished_.wait(guard, [&] { return running_ == 0; });
  task_ = nullptr;
  argument_ = nullptr;
  caller_.store(std::thread::id());
  return true;
}

}  // namespace vxm
