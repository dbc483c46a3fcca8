// StreamRegistry: every URL stream task of the process by id, under one lock.
// A task is counted: the registry holds one reference and a worker thread
// that runs for the task holds another, so a task that the registry lets go
// (cancelled at tear-down) lives on until its worker has finished with it.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

namespace vxm {

class StreamTask {
 public:
  StreamTask() = default;
  StreamTask(const StreamTask&) = delete;
  StreamTask& operator=(const StreamTask&) = delete;

  void AddRef() { refs_.fetch_add(1, std::memory_order_relaxed); }
  // The last release deletes the task.
  void Release();
  // Workers poll this and stop early once it is set.
  bool cancelled() const { return cancelled_.load(std::memory_order_acquire); }
  void Cancel() { cancelled_.store(true, std::memory_order_release); }
  uint32_t id() const { return id_; }

 protected:
  virtual ~StreamTask() = default;

 private:
  friend class StreamRegistry;
  std::atomic<int> refs_{1};
  std::atomic<bool> cancelled_{false};
  uint32_t id_ = 0;
  StreamTask* next_ = nullptr;
};

class StreamRegistry {
 public:
  StreamRegistry() = default;
  // Cancels every task and drops the registry's references.
  ~StreamRegistry();
  StreamRegistry(const StreamRegistry&) = delete;
  StreamRegistry& operator=(const StreamRegistry&) = delete;

  // Registers a task (the registry takes a reference of its own); its id.
  uint32_t Add(StreamTask* task);
  // The live task of an id with a reference for the caller, or null when it
  // is gone or cancelled (late messages for it are dropped).
  StreamTask* Acquire(uint32_t id);
  // Forgets the task of an id; false when there is none.
  bool Remove(uint32_t id);
  void CancelAll();
  int Count();

 private:
  std::mutex lock_;
  StreamTask* tasks_ = nullptr;
  uint32_t lastId_ = 0;
};

}  // namespace vxm
