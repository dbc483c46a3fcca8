// IntervalRegistry: the player's setInterval and setTimeout timers by id.
// The frame driver polls it: every timer once per frame, and the timers
// shorter than a frame between frames. Timers fire on the player thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

#include "core/script/script_value.h"

namespace vxm {

class Player;
class ScriptObject;
struct SecurityContext;

class IntervalRegistry {
 public:
  explicit IntervalRegistry(Player& player) : player_(player) {}
  ~IntervalRegistry() { RemoveAll(); }
  IntervalRegistry(const IntervalRegistry&) = delete;
  IntervalRegistry& operator=(const IntervalRegistry&) = delete;

  // A timer that calls target (a function when methodName is undefined, else
  // the target's method of that interned name) every interval ms, once when
  // repeat is false, with copies of the arguments. *id: its id, 0 on failure.
  bool Create(ScriptObject* target, ScriptValue methodName, double interval, bool repeat, int argc,
              const ScriptValue* args, const SecurityContext* security, double* id);
  // A live timer made by a version-8 movie that the caller's context may
  // not reach.
  bool IsClearDenied(int32_t id, const SecurityContext* caller);
  // False when no live timer has the id. The timer leaves at the next sweep.
  bool Cancel(int32_t id);
  // Every timer, then the sweep of cancelled ones.
  void RunAll();
  // Only the timers not longer than a frame, and only while there are any.
  void RunFast();
  void RemoveAll();

  int32_t fastCount() const { return fastCount_; }
  size_t size() const { return timers_.size(); }

 private:
  struct Timer;
  void Poll(int32_t id, Timer* timer, bool fast);
  void Fire(int32_t id, Timer* timer);
  void Sweep();
  ScriptObject* ResolveTarget(Timer* timer);

  Player& player_;
  std::map<int32_t, Timer*> timers_;  // ascending ids: the order of a pass
  double nextId_ = 1.0;
  int32_t fastCount_ = 0;
};

}  // namespace vxm
