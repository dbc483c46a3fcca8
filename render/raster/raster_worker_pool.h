// A fixed pool of worker threads, started once for the process, that the
// rasterizer hands the bands of a large frame to.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace vxm {

class RasterWorkerPool {
 public:
  static constexpr int kMaxThreads = 8;  // the caller and seven workers
  using Task = void (*)(void* argument, int index);
  using Lead = void (*)(void* argument);

  // The process-wide pool; its workers start on the first run.
  static RasterWorkerPool& Shared();
  // Threads that banding may usefully ask for on this machine (1 to
  // kMaxThreads), or as many as VXM_RASTER_THREADS asks for.
  static int MachineThreads();

  RasterWorkerPool() = default;
  ~RasterWorkerPool();
  RasterWorkerPool(const RasterWorkerPool&) = delete;
  RasterWorkerPool& operator=(const RasterWorkerPool&) = delete;

  // Runs task(argument, i) for every i in [0, count) on up to threads - 1
  // workers and the calling thread, which first runs lead(argument) (may be
  // null) and then takes tasks too; returns when every task has run. False,
  // with nothing run, while another caller holds the pool or when no worker
  // could be started: the caller then does the work itself.
  bool Run(int count, int threads, Task task, Lead lead, void* argument);

 private:
  bool StartWorkers();
  void WorkerLoop(int index);
  void TakeTasks();

  std::mutex runLock_;  // one caller at a time
  std::atomic<std::thread::id> caller_{};
  std::mutex lock_;
  std::condition_variable wake_;
  std::condition_variable finished_;
  std::vector<std::thread> workers_;
  bool stopping_ = false;
  uint64_t generation_ = 0;
  int activeWorkers_ = 0;  // workers taking part in the current run
  int running_ = 0;        // of those, still working
  Task task_ = nullptr;
  void* argument_ = nullptr;
  int count_ = 0;
  std::atomic<int> next_{0};
};

}  // namespace vxm
