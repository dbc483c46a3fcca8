/*
 * Keeps script timers in a map ordered by id and calls their targets once their interval has
 * passed. RunAll and RunFast walk the map, Poll decides whether a timer is due, and Fire makes the
 * call. Cancelling only marks a timer, since a callback may cancel the very timer that is firing;
 * Sweep deletes the marked ones after a full pass. fastCount_ follows the live timers shorter than
 * a frame, so each place that ends such a timer also lowers it.
 */
#include "player/timeline/interval_registry.h"

#include "core/script/conversions.h"
#include "core/base/float_to_int.h"
#include "core/memory/gc_root.h"
#include "player/interpreter/action_interpreter.h"
#include "player/interpreter/function_call.h"
#include "player/interpreter/interpreter_state.h"
#include "core/memory/mem_alloc.h"
#include "core/script/object_ref.h"
#include "core/script/script_object.h"
#include "core/script/value_stack.h"
#include "player/player.h"
#include "player/movie/sprite.h"

namespace vxm {

// One timer. Its target reference, method name and arguments sit in one
// block that the collector scans as a root while the timer lives; the
// target and the arguments are counted.
struct IntervalRegistry::Timer {
  double interval = 0;
  uint32_t start = 0;
  bool cancelled = false;
  bool repeat = false;
  const SecurityContext* security = nullptr;
  int argc = 0;
  uintptr_t* slots = nullptr;  // [0] ObjectRef*, [1] method name, [2..] arguments
  GcRoot* root = nullptr;

  ObjectRef* target() const { return reinterpret_cast<ObjectRef*>(slots[0]); }
  ScriptValue methodName() const { return ScriptValue::FromWord(slots[1]); }
  ScriptValue argument(int i) const { return ScriptValue::FromWord(slots[2 + i]); }

  // The root goes first, so that the collector no longer scans the block when it is freed. The
  // releases pair with the AddRef calls in Create.
  ~Timer() {
    delete root;
    if (slots == nullptr) return;
    for (int i = 0; i < argc; ++i) argument(i).ReleaseRef();
    // A target destroyed first (a removed clip's object) has left its reference.
    if (ScriptObject* object = target()->object()) object->Release();
    MemFree(slots);
  }
};

bool IntervalRegistry::Create(ScriptObject* target, ScriptValue methodName, double interval, bool repeat,
                              int argc, const ScriptValue* args, const SecurityContext* security, double* id) {
  *id = 0;
  ObjectRef* ref = target != nullptr ? target->GetObjectRef(player_) : nullptr;
  if (ref == nullptr || argc < 0) return false;
  // The map key is the id wrapped to 32 bits: id 2147483648 gets key -2147483648. A key still in
  // the map makes the creation fail.
  int32_t key = ToInt32(nextId_);
  if (timers_.count(key) != 0) return false;
  auto* timer = new Timer;
  size_t words = 2 + static_cast<size_t>(argc);
  timer->slots = static_cast<uintptr_t*>(MemAlloc(words * sizeof(uintptr_t)));
  if (timer->slots == nullptr) {
    delete timer;
    return false;
  }
  timer->slots[0] = reinterpret_cast<uintptr_t>(ref);
  target->AddRef();
  timer->slots[1] = methodName.word;
  for (int i = 0; i < argc; ++i) {
    ScriptValue copy = args[i].LookThrough();
    copy.AddRef();
    timer->slots[2 + i] = copy.word;
  }
  timer->argc = argc;
  // The root is made only now, when every word of the block has been filled, because the collector
  // scans all of it.
  timer->root = new GcRoot(player_.collector(), timer->slots, words * sizeof(uintptr_t));
  timer->interval = interval;
  timer->repeat = repeat;
  timer->security = security;
  timer->start = player_.ClockNow();
  timers_[key] = timer;
  *id = nextId_;
  nextId_ += 1.0;
  // Only strictly shorter timers count. With 40 ms frames, a 10 ms timer counts and a 40 ms one
  // does not, though a fast pass run for another timer polls it too.
  if (player_.FrameInterval() > timer->interval) ++fastCount_;
  return true;
}

// Unknown or cancelled ids and timers without a context are not denied. Otherwise the caller needs
// the same context or the same domain, and a null caller is denied.
bool IntervalRegistry::IsClearDenied(int32_t id, const SecurityContext* caller) {
  auto it = timers_.find(id);
  if (it == timers_.end() || it->second->cancelled || it->second->security == nullptr) return false;
  const SecurityContext* own = it->second->security;
  return caller != own && (caller == nullptr || !player_.SameDomain(caller, own));
}

bool IntervalRegistry::Cancel(int32_t id) {
  auto it = timers_.find(id);
  if (it == timers_.end() || it->second->cancelled) return false;
  // Undoes the count from Create; the cancelled check above keeps it from being lowered twice for
  // one timer.
  if (player_.FrameInterval() > it->second->interval) --fastCount_;
  it->second->cancelled = true;
  return true;
}

ScriptObject* IntervalRegistry::ResolveTarget(Timer* timer) {
  return timer->target()->Resolve(player_, false);
}

void IntervalRegistry::Poll(int32_t id, Timer* timer, bool fast) {
  if (timer->cancelled) return;
  if (fast && timer->interval > player_.FrameInterval()) return;
  // A timer whose target no longer resolves is cancelled here, so it is not tried again and the
  // next sweep deletes it.
  if (ResolveTarget(timer) == nullptr) {
    if (player_.FrameInterval() > timer->interval) --fastCount_;
    timer->cancelled = true;
    return;
  }
  // Elapsed time on the 31-bit clock, so that timers keep firing across its wrap.
  uint32_t elapsed = (player_.ClockNow() - timer->start) & Player::kClockMask;
  // For an interval of 100 and a start of 5000, a poll at 5090 waits and one at 5100 fires.
  if (static_cast<double>(elapsed) >= timer->interval) Fire(id, timer);
}

void IntervalRegistry::Fire(int32_t id, Timer* timer) {
  InterpreterState* state = GetInterpreterState(player_);
  ScriptObject* target = ResolveTarget(timer);
  if (state == nullptr || target == nullptr) return;
  ValueStack* stack = state->stack();
  uint32_t depth = stack->count();
  // Pushed last to first, which leaves the first argument on top of the stack.
  for (int i = timer->argc; i-- > 0;) stack->Push(timer->argument(i));
  ScriptValue name = timer->methodName();
  // Without a method name the target is itself the function to call; with one it is the object
  // whose method is called.
  if (name.IsUndefined()) {
    CallFunctionAndRun(player_, nullptr, player_.levelZero(), name, timer->argc, target);
  } else {
    CallFunctionAndRun(player_, target, player_.levelZero(), name, timer->argc, nullptr);
  }
  // Drops whatever the call left on the stack, its result included.
  stack->Truncate(depth);
  // The callback may have reset the player and with it every timer.
  auto it = timers_.find(id);
  // The pointer is only compared, not followed, until the map shows that it still holds this
  // timer.
  if (it == timers_.end() || it->second != timer) return;
  if (player_.updateAfterEventPending) {
    player_.updateAfterEventPending = false;
    player_.UpdateScreen();
  }
  // The next wait starts after the callback. A 100 ms timer that fires at 130 and runs for 20 ms
  // is next due at 250, and missed intervals are not made up.
  timer->start = player_.ClockNow();
  // A callback that cleared its own timer has already lowered fastCount_, hence the check of
  // cancelled.
  if (!timer->repeat && !timer->cancelled) {
    if (player_.FrameInterval() > timer->interval) --fastCount_;
    timer->cancelled = true;
  }
}

void IntervalRegistry::RunAll() {
  // A pass visits ids in ascending order; timers made during the pass are
  // visited when their id comes.
  for (int32_t next = INT32_MIN;;) {
    auto it = timers_.lower_bound(next);
    if (it == timers_.end()) break;
    next = it->first == INT32_MAX ? INT32_MAX : it->first + 1;
    Poll(it->first, it->second, false);
    if (it->first == INT32_MAX) break;
  }
  // Deleting waits until the pass is over, as Fire still uses its timer after the callback
  // returns.
  Sweep();
}

// Does not sweep: timers cancelled here stay in the map, skipped by Poll, until the next RunAll.
void IntervalRegistry::RunFast() {
  if (fastCount_ == 0) return;
  for (int32_t next = INT32_MIN;;) {
    auto it = timers_.lower_bound(next);
    if (it == timers_.end()) break;
    next = it->first == INT32_MAX ? INT32_MAX : it->first + 1;
    Poll(it->first, it->second, true);
    if (it->first == INT32_MAX) break;
  }
}

void IntervalRegistry::Sweep() {
  for (auto it = timers_.begin(); it != timers_.end();) {
    if (it->second->cancelled) {
      delete it->second;
      it = timers_.erase(it);
    } else {
      ++it;
    }
  }
}

// nextId_ keeps its value, so ids given out before a reset do not come back right after it.
void IntervalRegistry::RemoveAll() {
  for (auto& [id, timer] : timers_) delete timer;
  timers_.clear();
  fastCount_ = 0;
}

}  // namespace vxm
