// StreamRegistry: every URL stream task of the process by id, under one lock,
// and the mailbox through which fetch workers hand their results to the
// window thread. A task is counted: the registry holds one reference and a
// worker thread that runs for the task holds another, so a task that the
// registry lets go (cancelled at tear-down) lives on until its worker has
// finished with it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace vxm {

// One result of a worker for the window thread: code, the task's id, an
// owned MemAlloc block (data or text, may be null) and a value.
struct StreamMessage {
  uint32_t code = 0;
  uint32_t id = 0;
  uint8_t* bytes = nullptr;
  int32_t value = 0;
};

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

  // The player the task belongs to (set before it is added).
  const void* owner() const { return owner_; }
  void SetOwner(const void* owner) { owner_ = owner; }
  // Whether a worker thread runs for the task (a restarted fetch may
  // overlap the end of the one before it, so workers are counted).
  bool workerRunning() const { return workers_.load(std::memory_order_acquire) > 0; }
  void WorkerStarted() { workers_.fetch_add(1, std::memory_order_acq_rel); }
  void WorkerEnded() { workers_.fetch_sub(1, std::memory_order_acq_rel); }

  // Window thread: a worker's message for this task.
  virtual void HandleMessage(const StreamMessage& message) { (void)message; }
  // Window thread: the owner goes away or the target clip dies; the task
  // reports its failure.
  virtual void Abort() {}
  virtual void RequestStop() {}
  // The clip the task loads into, or null.
  virtual const void* TargetClip() const { return nullptr; }
  // The script object the task loads for (a data or stream object), or null.
  virtual const void* TargetObject() const { return nullptr; }
  // Whether the owner still waits for the task to get somewhere by itself
  // (a load or fetch until it ends; a connection only while it is made).
  virtual bool Pending() const { return true; }

 protected:
  virtual ~StreamTask() = default;

 private:
  friend class StreamRegistry;
  std::atomic<int> refs_{1};
  std::atomic<bool> cancelled_{false};
  std::atomic<int> workers_{0};
  uint32_t id_ = 0;
  const void* owner_ = nullptr;
  StreamTask* next_ = nullptr;
};

class StreamRegistry {
 public:
  StreamRegistry();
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
  // Whether a task of the owner, not yet cancelled, is pending: a load or
  // policy fetch whose end the owner has not yet seen, a connection being made.
  bool HasPendingTasks(const void* owner);
  // Forgets the cancelled tasks that no worker runs for.
  void Purge();
  // Player shutdown: the owner's running workers are asked to stop, every
  // task of the owner not yet cancelled reports its failure (Abort) once and
  // is cancelled; waits up to 2000 ms for the workers, then purges.
  void AbortOwner(const void* owner);
  // Every task loading into the clip reports its failure.
  void CancelByTarget(const void* clip);
  // Every task loading for the object reports its failure.
  void CancelByTargetObject(const void* object);

  // Any thread: queues a message (the registry owns its bytes from now on).
  void Post(const StreamMessage& message);
  // A worker's post: to the registry while it exists (a worker may outlive
  // a registry that stopped waiting for it); otherwise the bytes are freed.
  static void PostIfAlive(StreamRegistry* registry, const StreamMessage& message);
  // Window thread: hands the owner's queued messages, in order, to their
  // live tasks; messages of gone or cancelled tasks are dropped. The count
  // handed over.
  int DispatchMessages(const void* owner);
  // Waits until a message is queued or the time has passed; whether one is.
  bool WaitForMessage(uint32_t timeoutMs);

  // Where an owner's messages go in place of the mailbox: its window's
  // message queue. The sink is called by the posting thread (under the
  // registry's lock, so clearing it waits for a post in progress) and takes
  // the message's bytes when it answers true; otherwise the message goes to
  // the mailbox. A null sink clears it.
  using MessageSink = bool (*)(void* context, const StreamMessage& message);
  void SetMessageSink(const void* owner, MessageSink sink, void* context);
  // Window thread: a message the sink passed on reaches its live task; the
  // message's bytes are freed. False when the task is gone or cancelled.
  bool DeliverMessage(const StreamMessage& message);

 private:
  struct Queued {
    StreamMessage message;
    const void* owner;
  };
  // Under the lock: the owner's tasks not yet cancelled, each with a
  // reference; whether a worker still runs for any task of the owner.
  bool CollectOwned(const void* owner, std::vector<StreamTask*>* out);
  // Every live task that matches reports its failure (none for a null key).
  template <typename Match>
  void AbortMatching(Match match, const void* key);

  std::mutex lock_;
  std::condition_variable posted_;
  StreamTask* tasks_ = nullptr;
  uint32_t lastId_ = 0;
  std::deque<Queued> messages_;
  struct Sink {
    const void* owner;
    MessageSink sink;
    void* context;
  };
  std::vector<Sink> sinks_;
};

}  // namespace vxm
