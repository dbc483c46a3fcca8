/*
 * Keeps the tasks in a linked list, newest first, and finds them by walking it under the lock. Add
 * and Acquire each take a reference, which Remove and the caller must give back.
 */
#include "player/stream_registry.h"

namespace vxm {

void StreamTask::Release() {
  if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

StreamRegistry::~StreamRegistry() {
  StreamTask* list;
  {
    std::lock_guard<std::mutex> guard(lock_);
    // The list is detached under the lock but released outside it: a task destructor that called
    // the registry would otherwise lock the same mutex twice.
    list = tasks_;
    tasks_ = nullptr;
  }
  while (list != nullptr) {
    StreamTask* next = list->next_;
    list->Cancel();
    list->Release();  // a worker still running keeps its own reference
    list = next;
  }
}

uint32_t StreamRegistry::Add(StreamTask* task) {
  std::lock_guard<std::mutex> guard(lock_);
  // Zero is skipped when the counter wraps, so 4294967295 is followed by 1.
  if (++lastId_ == 0) lastId_ = 1;
  task->id_ = lastId_;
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
    t->AddRef();
    return t;
  }
  return nullptr;
}

bool StreamRegistry::Remove(uint32_t id) {
  StreamTask* found = nullptr;
  {
    std::lock_guard<std::mutex> guard(lock_);
    // Walking the links instead of the tasks lets the first task be unlinked like the others.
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
  // Only sets the flags; the tasks stay listed and counted until removed.
  for (StreamTask* t = tasks_; t != nullptr; t = t->next_) t->Cancel();
}

int StreamRegistry::Count() {
  std::lock_guard<std::mutex> guard(lock_);
  int n = 0;
  for (StreamTask* t = tasks_; t != nullptr; t = t->next_) ++n;
  return n;
}

}  // namespace vxm
