/*
 * Keeps the stream tasks in a linked list under lock_ and carries worker results to them. A
 * worker's message enters through Post, which passes it to the owner's sink or queues it;
 * DeliverMessage or DispatchMessages later looks the task up again by id and runs its handler.
 * References are taken under the lock, while handlers, Abort and the final Release run outside it,
 * because lock_ is not recursive. Where both locks are needed, gLiveLock is taken before lock_.
 */
#include "net/stream_registry.h"

#include <chrono>

#include "core/memory/mem_alloc.h"
#include "platform/system/clock.h"
#include "platform/system/periodic_timer.h"

namespace vxm {

namespace {

// Registries alive now, for workers that post late. Ids are unique in the
// process, so a late message never reaches a task of a newer registry.
std::mutex gLiveLock;
std::vector<StreamRegistry*> gLive;
std::atomic<uint32_t> gLastId{0};

}  // namespace

StreamRegistry::StreamRegistry() {
  std::lock_guard<std::mutex> guard(gLiveLock);
  gLive.push_back(this);
}

// The pointer is only compared until it is found in gLive, so a stale one is never followed.
// Holding gLiveLock through Post keeps the destructor, which needs that lock first, from starting
// meanwhile.
void StreamRegistry::PostIfAlive(StreamRegistry* registry, const StreamMessage& message) {
  std::lock_guard<std::mutex> guard(gLiveLock);
  for (StreamRegistry* live : gLive) {
    if (live == registry) {
      registry->Post(message);
      return;
    }
  }
  MemFree(message.bytes);
}

void StreamTask::Release() {
  // A task starts with one reference for its creator. The acquire-release order lets the deleting
  // thread see what the other holders wrote.
  if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

StreamRegistry::~StreamRegistry() {
  {
    std::lock_guard<std::mutex> guard(gLiveLock);
    for (size_t i = 0; i < gLive.size(); ++i) {
      if (gLive[i] == this) {
        gLive.erase(gLive.begin() + long(i));
        break;
      }
    }
  }
  StreamTask* list;
  std::deque<Queued> messages;
  {
    std::lock_guard<std::mutex> guard(lock_);
    // The lists are detached under the lock and taken apart after it, since a Release may run a
    // task's destructor.
    list = tasks_;
    tasks_ = nullptr;
    messages.swap(messages_);
  }
  for (Queued& queued : messages) MemFree(queued.message.bytes);
  while (list != nullptr) {
    // Read before Release, which may delete the task.
    StreamTask* next = list->next_;
    list->Cancel();
    list->Release();  // a worker still running keeps its own reference
    list = next;
  }
}

// A task may be added only once, as it has a single next_ link. The creator still has to release
// its own reference.
uint32_t StreamRegistry::Add(StreamTask* task) {
  std::lock_guard<std::mutex> guard(lock_);
  uint32_t id = ++gLastId;
  // After the counter wraps, 0 is skipped; it is the id of a task not yet added.
  if (id == 0) id = ++gLastId;
  lastId_ = id;
  task->id_ = id;
  task->AddRef();
  task->next_ = tasks_;
  tasks_ = task;
  return task->id_;
}

StreamTask* StreamRegistry::Acquire(uint32_t id) {
  std::lock_guard<std::mutex> guard(lock_);
  for (StreamTask* t = tasks_; t != nullptr; t = t->next_) {
    if (t->id_ != id) continue;
    if (t->cancelled()) return nullptr;
    // Counted while still locked, so a concurrent Remove cannot free the task between the lookup
    // and the return.
    t->AddRef();
    return t;
  }
  return nullptr;
}

// The task is not cancelled here: its worker may go on, but its later posts find no id and their
// bytes are freed.
bool StreamRegistry::Remove(uint32_t id) {
  StreamTask* found = nullptr;
  {
    std::lock_guard<std::mutex> guard(lock_);
    for (StreamTask** link = &tasks_; *link != nullptr; link = &(*link)->next_) {
      if ((*link)->id_ != id) continue;
      found = *link;
      *link = found->next_;
      break;
    }
  }
  if (found == nullptr) return false;
  found->Release();
  return true;
}

void StreamRegistry::CancelAll() {
  std::lock_guard<std::mutex> guard(lock_);
  for (StreamTask* t = tasks_; t != nullptr; t = t->next_) t->Cancel();
}

int StreamRegistry::Count() {
  std::lock_guard<std::mutex> guard(lock_);
  int n = 0;
  for (StreamTask* t = tasks_; t != nullptr; t = t->next_) ++n;
  return n;
}

bool StreamRegistry::HasPendingTasks(const void* owner) {
  std::lock_guard<std::mutex> guard(lock_);
  for (StreamTask* t = tasks_; t != nullptr; t = t->next_) {
    // Pending runs under lock_, so an override must not call back into the registry.
    if (t->owner_ == owner && !t->cancelled() && t->Pending()) return true;
  }
  return false;
}

void StreamRegistry::Purge() {
  StreamTask* gone = nullptr;
  {
    std::lock_guard<std::mutex> guard(lock_);
    for (StreamTask** link = &tasks_; *link != nullptr;) {
      StreamTask* t = *link;
      // A cancelled task with a running worker stays listed, so that AbortOwner can still see that
      // worker.
      if (t->cancelled() && !t->workerRunning()) {
        *link = t->next_;
        // The next_ link is reused to chain the removed tasks until they are released outside the
        // lock.
        t->next_ = gone;
        gone = t;
      } else {
        link = &t->next_;
      }
    }
  }
  while (gone != nullptr) {
    StreamTask* next = gone->next_;
    gone->Release();
    gone = next;
  }
}

bool StreamRegistry::CollectOwned(const void* owner, std::vector<StreamTask*>* out) {
  bool running = false;
  for (StreamTask* t = tasks_; t != nullptr; t = t->next_) {
    if (t->owner_ != owner) continue;
    // Tested before cancelled(), because a cancelled task's worker must still be waited for.
    if (t->workerRunning()) running = true;
    if (t->cancelled()) continue;
    t->AddRef();
    out->push_back(t);
  }
  return running;
}

// RequestStop goes out first, under the lock. Each round then cancels and aborts what CollectOwned
// finds, so a task added during the wait is caught by a later round, and a cancelled one is not
// reported twice.
void StreamRegistry::AbortOwner(const void* owner) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    for (StreamTask* t = tasks_; t != nullptr; t = t->next_) {
      if (t->owner_ == owner && t->workerRunning()) t->RequestStop();
    }
  }
  const uint32_t start = timeGetTime();
  while (true) {
    std::vector<StreamTask*> owned;
    bool running;
    {
      std::lock_guard<std::mutex> guard(lock_);
      running = CollectOwned(owner, &owned);
      // Cancelled first: a worker sees it at once and the failure below
      // is the only one reported.
      for (StreamTask* t : owned) t->Cancel();
    }
    for (StreamTask* t : owned) {
      t->Abort();
      t->Release();
    }
    if (!running) break;
    {
      std::lock_guard<std::mutex> guard(lock_);
      running = false;
      for (StreamTask* t = tasks_; t != nullptr; t = t->next_) {
        if (t->owner_ == owner && t->workerRunning()) running = true;
      }
    }
    // The unsigned difference survives a wrap of the clock: from 0xFFFFFFF0 to 0x10 it gives 32
    // ms.
    if (!running || ((timeGetTime() - start) & 0x7FFFFFFF) >= 2000) break;
    SleepMs(20);
  }
  {
    std::lock_guard<std::mutex> guard(lock_);
    for (auto it = messages_.begin(); it != messages_.end();) {
      if (it->owner == owner) {
        MemFree(it->message.bytes);
        it = messages_.erase(it);
      } else {
        ++it;
      }
    }
  }
  Purge();
}

template <typename Match>
void StreamRegistry::AbortMatching(Match match, const void* key) {
  // Tasks without a target answer null, so a null key would otherwise match all of them.
  if (key == nullptr) return;
  std::vector<StreamTask*> hit;
  {
    std::lock_guard<std::mutex> guard(lock_);
    for (StreamTask* t = tasks_; t != nullptr; t = t->next_) {
      if (!t->cancelled() && match(t)) {
        t->AddRef();
        hit.push_back(t);
      }
    }
  }
  for (StreamTask* t : hit) {
    t->Abort();
    t->Release();
  }
}

void StreamRegistry::CancelByTarget(const void* clip) {
  AbortMatching([clip](const StreamTask* t) { return t->TargetClip() == clip; }, clip);
}

void StreamRegistry::CancelByTargetObject(const void* object) {
  AbortMatching([object](const StreamTask* t) { return t->TargetObject() == object; }, object);
}

void StreamRegistry::Post(const StreamMessage& message) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    const void* owner = nullptr;
    bool found = false;
    for (StreamTask* t = tasks_; t != nullptr; t = t->next_) {
      if (t->id_ == message.id) {
        owner = t->owner_;
        found = !t->cancelled();
        break;
      }
    }
    if (found) {
      // The sink runs with lock_ held and must not call the registry, or it would deadlock.
      for (const Sink& sink : sinks_) {
        if (sink.owner == owner && sink.sink(sink.context, message)) return;
      }
      messages_.push_back(Queued{message, owner});
      posted_.notify_all();
      return;
    }
  }
  MemFree(message.bytes);  // nobody is listening any more
}

void StreamRegistry::SetMessageSink(const void* owner, MessageSink sink, void* context) {
  std::lock_guard<std::mutex> guard(lock_);
  // The old entry goes first, so an owner has at most one sink.
  for (auto it = sinks_.begin(); it != sinks_.end(); ++it) {
    if (it->owner == owner) {
      sinks_.erase(it);
      break;
    }
  }
  if (sink != nullptr) sinks_.push_back(Sink{owner, sink, context});
}

bool StreamRegistry::DeliverMessage(const StreamMessage& message) {
  StreamTask* task = Acquire(message.id);
  if (task != nullptr) {
    task->HandleMessage(message);
    task->Release();
  }
  // The bytes are freed after the handler returns, so a handler must copy what it wants to keep.
  MemFree(message.bytes);
  return task != nullptr;
}

int StreamRegistry::DispatchMessages(const void* owner) {
  // The owner's messages are moved out first, so handlers run unlocked and may post; what they
  // post waits for the next call.
  std::deque<Queued> mine;
  {
    std::lock_guard<std::mutex> guard(lock_);
    for (auto it = messages_.begin(); it != messages_.end();) {
      if (it->owner == owner) {
        mine.push_back(*it);
        it = messages_.erase(it);
      } else {
        ++it;
      }
    }
  }
  int handled = 0;
  for (Queued& queued : mine) {
    // Looked up for each message, as an earlier handler may have cancelled or removed the task.
    if (StreamTask* task = Acquire(queued.message.id)) {
      task->HandleMessage(queued.message);
      task->Release();
      ++handled;
    }
    MemFree(queued.message.bytes);
  }
  return handled;
}

bool StreamRegistry::WaitForMessage(uint32_t timeoutMs) {
  std::unique_lock<std::mutex> guard(lock_);
  // A message already queued returns at once. One of any owner ends the wait, so the caller's own
  // DispatchMessages may still handle 0.
  return posted_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [this] { return !messages_.empty(); });
}

}  // namespace vxm
