// The post-filter's one persistent worker thread: it takes the first half of
// a pass while the caller does the second, and stops cleanly on shutdown.
#include <condition_variable>
#include <mutex>
#include <thread>

#include "media/codec/h263/post_filter.h"

namespace vxm {

namespace {

// Holds one job slot guarded by lock_, so one split runs at a time. The job is kept by pointer and
// has to stay alive until Wait returns.
class PostFilterWorker {
 public:
  ~PostFilterWorker() { Stop(); }

  // False when the thread cannot be started.
  bool Start(const PostFilterJob& job, int end) {
    std::unique_lock<std::mutex> guard(lock_);
    // The thread starts on first use and again after Stop. A new thread blocks on lock_ until the
    // job fields below are set.
    if (!thread_.joinable()) {
      stopping_ = false;
      if (!StartThread()) return false;
    }
    job_ = &job;
    end_ = end;
    pending_ = true;
    done_ = false;
    wake_.notify_one();
    return true;
  }

  void Wait() {
    std::unique_lock<std::mutex> guard(lock_);
    // The done_ flag covers a worker that finished before the caller got here, when the
    // notification found nobody waiting.
    finished_.wait(guard, [this] { return done_; });
    job_ = nullptr;
  }

  void Stop() {
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (!thread_.joinable()) return;
      stopping_ = true;
      wake_.notify_one();
    }
    // Joined with the lock released, since the worker must retake it to see stopping_ and return.
    thread_.join();
  }

 private:
  bool StartThread() {
    thread_ = std::thread([this] { Run(); });
    return thread_.joinable();
  }

  void Run() {
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
      wake_.wait(guard, [this] { return pending_ || stopping_; });
      if (stopping_) return;
      pending_ = false;
      const PostFilterJob* job = job_;
      int end = end_;
      // The job runs unlocked so that the caller can enter Wait meanwhile.
      guard.unlock();
      job->function(*job, 0, end);
      guard.lock();
      done_ = true;
      finished_.notify_one();
    }
  }

  std::mutex lock_;
  std::condition_variable wake_;
  std::condition_variable finished_;
  std::thread thread_;
  const PostFilterJob* job_ = nullptr;
  int end_ = 0;
  bool pending_ = false;
  bool done_ = false;
  bool stopping_ = false;
};

PostFilterWorker& Worker() {
  static PostFilterWorker worker;
  return worker;
}

}  // namespace

void RunSplitJob(const PostFilterJob& job, int workerEnd, int callerEnd) {
  if (workerEnd <= 0 || !Worker().Start(job, workerEnd)) {
    job.function(job, 0, callerEnd);
    return;
  }
  // With workerEnd 4 and callerEnd 9 the worker takes 0..3 and the caller 4..8, so the two ranges
  // never overlap.
  job.function(job, workerEnd, callerEnd);
  Worker().Wait();
}

void ShutdownPostFilterWorker() { Worker().Stop(); }

}  // namespace vxm
