/*
 * Runs a function on a detached pthread with a cooperative stop, and provides an auto-reset event.
 * Start fills in the shared State and hands a reference to Trampoline, which runs the entry and
 * clears the active flag when it returns. A detached thread cannot be joined, so StopAndWait sets
 * a flag, which the entry can read through IsStopRequested, and polls until the thread is
 * inactive. Both sides hold the State by shared_ptr, so it outlives whichever ends first.
 */
#include "platform/system/thread.h"

#include <pthread.h>
#include <cerrno>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

#include "platform/system/clock.h"

namespace vxm {

// The lock guards all the other fields. active is set by Start and cleared by Trampoline, or by
// Start itself when no thread could be made.
struct Thread::State {
  mutable std::mutex lock;
  bool stopRequested = false;
  bool active = false;
  ThreadEntry entry = nullptr;
  void* argument = nullptr;
  int priority = 0;
  uint32_t threadId = 0;
};

namespace {

// Carries the shared_ptr through pthread_create's void pointer. Trampoline deletes it, or Start
// does when creation fails.
struct StartBlock {
  std::shared_ptr<Thread::State> state;
};

void ApplyPriority(int priority) {
  if (priority != kThreadPriorityBelowNormal && priority != kThreadPriorityAboveNormal) return;
  // Linux threads carry their own nice value; raising it may be refused.
  const pid_t tid = pid_t(syscall(SYS_gettid));
  // getpriority can return -1 as a valid nice value, so only errno, cleared beforehand, tells an
  // error.
  errno = 0;
  const int current = getpriority(PRIO_PROCESS, id_t(tid));
  if (errno != 0) return;
  // A higher nice value means less priority: from 0, below normal gives 1 and above normal gives
  // -1.
  setpriority(PRIO_PROCESS, id_t(tid), priority == kThreadPriorityBelowNormal ? current + 1 : current - 1);
}

void* Trampoline(void* parameter) {
  StartBlock* block = static_cast<StartBlock*>(parameter);
  std::shared_ptr<Thread::State> state = std::move(block->state);
  delete block;
  ThreadEntry entry;
  void* argument;
  {
    std::lock_guard<std::mutex> guard(state->lock);
    state->threadId = uint32_t(syscall(SYS_gettid));
    entry = state->entry;
    argument = state->argument;
    ApplyPriority(state->priority);
  }
  entry(argument);
  std::lock_guard<std::mutex> guard(state->lock);
  state->active = false;
  // Cleared along with active, so that a later Start does not begin with a stop already requested.
  state->stopRequested = false;
  return nullptr;
}

}  // namespace

Thread::Thread() : state_(std::make_shared<State>()) {}

Thread::~Thread() { StopAndWait(2000); }

bool Thread::Start(ThreadEntry entry, void* argument, int priority) {
  if (entry == nullptr) return false;
  {
    std::lock_guard<std::mutex> guard(state_->lock);
    if (state_->active) return false;
    // Set before the thread exists, so a second Start is refused at once and an early StopAndWait
    // does not take the thread for finished.
    state_->active = true;
    state_->entry = entry;
    state_->argument = argument;
    state_->priority = priority;
  }
  StartBlock* block = new (std::nothrow) StartBlock{state_};
  pthread_t handle;
  pthread_attr_t attributes;
  bool started = false;
  if (block != nullptr && pthread_attr_init(&attributes) == 0) {
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    started = pthread_create(&handle, &attributes, Trampoline, block) == 0;
    pthread_attr_destroy(&attributes);
  }
  if (!started) {
    delete block;
    std::lock_guard<std::mutex> guard(state_->lock);
    state_->active = false;
  }
  return started;
}

// Returns 1 once the thread is inactive and 0 on timeout. Called from the thread itself it can
// only time out, since active is cleared after the entry returns.
int Thread::StopAndWait(uint32_t timeoutMs) {
  {
    std::lock_guard<std::mutex> guard(state_->lock);
    if (!state_->active) return 1;
    state_->stopRequested = true;
  }
  const uint32_t start = timeGetTime();
  for (;;) {
    if (!IsActive()) return 1;
    // The difference survives a clock wrap: from 0xFFFFFFF0 to 0x10 it is 0x20, which is 32 ms.
    if (uint32_t((timeGetTime() - start) & 0x7FFFFFFFu) >= timeoutMs) return 0;
    SleepMs(20);
  }
}

bool Thread::IsActive() const {
  std::lock_guard<std::mutex> guard(state_->lock);
  return state_->active;
}

bool Thread::IsStopRequested() const {
  std::lock_guard<std::mutex> guard(state_->lock);
  return state_->stopRequested;
}

uint32_t Thread::threadId() const {
  std::lock_guard<std::mutex> guard(state_->lock);
  return state_->threadId;
}

struct SyncEvent::Impl {
  std::mutex lock;
  std::condition_variable signal;
  bool signalled = false;
};

SyncEvent::SyncEvent() : impl_(new (std::nothrow) Impl) {}
SyncEvent::~SyncEvent() { delete impl_; }

void SyncEvent::Set() {
  if (impl_ == nullptr) return;
  {
    std::lock_guard<std::mutex> guard(impl_->lock);
    impl_->signalled = true;
  }
  impl_->signal.notify_one();
}

uint32_t SyncEvent::Wait(uint32_t timeoutMs) {
  if (impl_ == nullptr) return kWaitTimeout;
  std::unique_lock<std::mutex> guard(impl_->lock);
  // The flag is tested before sleeping and after each wake, so a Set that came before Wait is not
  // lost and a spurious wake is ignored.
  auto signalled = [this] { return impl_->signalled; };
  if (timeoutMs == UINT32_MAX) {
    impl_->signal.wait(guard, signalled);
  } else if (!impl_->signal.wait_for(guard, std::chrono::milliseconds(timeoutMs), signalled)) {
    return kWaitTimeout;
  }
  impl_->signalled = false;  // auto-reset: one waiter takes the signal
  return kWaitObject0;
}

}  // namespace vxm
