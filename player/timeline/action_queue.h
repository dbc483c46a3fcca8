// Queued bytecode: ActionRecord (one action list, handler call or
// construction request), ActionQueue (a list of them that can be closed)
// and ScriptContext (one entry of the stack of running contexts).
#pragma once

#include <cstdint>

#include "core/memory/gc_object.h"
#include "core/script/script_value.h"

namespace vxm {

class PlayerCore;
class ScopeLink;
class ScriptObject;
struct SecurityContext;
class TimelineThread;

constexpr int32_t kUnboundedActions = 0x7FFFFFFF;

struct ActionRecord : GcObject {
  uint32_t start = 0;
  uint32_t position = 0;
  uint32_t contextWord = 0;
  const uint8_t* actions = nullptr;
  TimelineThread* target = nullptr;
  int32_t handler = -1;
  SecurityContext* security = nullptr;
  ActionRecord* next = nullptr;
  int32_t limit = kUnboundedActions;

  bool cancelled() const { return actions == nullptr && target == nullptr && handler == -1; }
  void Cancel() { actions = nullptr; target = nullptr; handler = -1; security = nullptr; }
};

// The numbers of the display list's four queues.
enum QueueIndex : int {
  kQueueInitialize = 0,
  kQueueConstruct = 1,
  kQueueFrame = 2,
  kQueueLoading = 3,
  kQueueCount = 4,
};

class ActionQueue : public GcObject {
 public:
  ActionQueue() = default;
  ~ActionQueue() override;

  // Queues one record; false when it was dropped (closed queue, handler of a
  // clip below version 6, no security context to run under, no memory).
  bool Add(PlayerCore* player, const uint8_t* actions, uint32_t start, TimelineThread* target, int32_t handler,
           SecurityContext* security, int32_t limit = kUnboundedActions);
  // Add, reusing in place the queue's only record when it is cancelled (a
  // finished call's queue keeps its body record so): false as for Add, and
  // the cancelled record then stays.
  bool AddReusing(PlayerCore* player, const uint8_t* actions, uint32_t start, TimelineThread* target,
                  int32_t handler, SecurityContext* security, int32_t limit);
  // The context a record queued with `security` (not null) runs under: a
  // running context of version 7 or later of the same domain stands in for
  // it (not while the class library binds).
  static SecurityContext* RecordSecurity(PlayerCore* player, SecurityContext* security);
  // Unlinks the head record and frees it at once.
  void PopHead();
  // Keeps the queue's only record, cancelled, for AddReusing; any other
  // content is freed. The queue is open afterwards.
  void ResetKeepingOnly() {
    if (head_ != nullptr && head_ == tail_) {
      head_->Cancel();
    } else {
      FreeAll();
    }
    closed_ = false;
  }
  // Forgets every record (the collector takes them).
  void Clear() { head_ = nullptr; tail_ = nullptr; }
  // The other queue's records go in front of this queue's; the other is emptied.
  void PrependQueue(ActionQueue* other);
  // Moves the records of `target`, in order, to the end of `destination`;
  // with keepHead the current head never moves.
  void MoveRecordsForTarget(TimelineThread* target, ActionQueue* destination, bool keepHead);
  void CancelForTarget(TimelineThread* target, bool keepLoadAndUnload);

  ActionRecord* head() const { return head_; }
  ActionRecord* tail() const { return tail_; }
  bool empty() const { return head_ == nullptr; }
  bool closed() const { return closed_; }
  void SetClosed(bool closed) { closed_ = closed; }
  int Count() const;

 private:
  void Append(ActionRecord* record);
  void FreeAll();
  bool AddRecord(ActionRecord* reused, PlayerCore* player, const uint8_t* actions, uint32_t start,
                 TimelineThread* target, int32_t handler, SecurityContext* security, int32_t limit);

  ActionRecord* head_ = nullptr;
  ActionRecord* tail_ = nullptr;
  bool closed_ = false;
};

class ScriptContext : public GcObject {
 public:
  explicit ScriptContext(PlayerCore* player) : player(player) {}
  ~ScriptContext() override;

  // Drops the this object and forgets the called function and this clip.
  void ResetTarget();
  // For versions above 5: whether a function runs; else whether a context lies below.
  bool HasScopeObject() const;
  void ForgetTimeline(TimelineThread* timeline);

  ScriptValue argumentsObject = ScriptValue::Undefined();
  ScriptContext* previous = nullptr;
  ActionQueue* queue = nullptr;
  TimelineThread* setTarget = nullptr;
  TimelineThread* thisClip = nullptr;
  ScriptObject* thisObject = nullptr;  // counted
  const void* constantPool = nullptr;
  ScriptObject* calledFunction = nullptr;
  PlayerCore* player;
  ScopeLink* scopeChain = nullptr;  // counted
  void* tryRecords = nullptr;
  ScriptValue* arguments = nullptr;
  uint32_t argumentCount = 0;
  uint32_t weakRefMark = 0;  // see CallContextPool::WeakRefMark; 0: none taken
  uint8_t oldRules = 0;
  uint8_t version = 0;
  uint8_t kind = 0;
  uint8_t registerCount = 0;
  uint8_t mayCreateThisObject = 1;
  uint8_t activationOmitted = 0;  // a call that needs no activation runs without one
  uint8_t ownsQueueAndBlocks = 1;
  uint8_t setTargetFlag = 0;
  uint8_t registerCapacity = 0;  // the values the register array holds (registerCount of them in use)
  // A call whose activation is made only when something needs it: its named
  // parameters are read from the argument array, its this value is kept
  // here (counted), and the names are those interned for slotNameVersion
  // (see named_slots.h). The activation, when made, takes the contexts the
  // call started with, and `super` when the call would have made one: a
  // link to slotSuperOf (counted), wrapped slotSuperSteps times more.
  uint8_t namedSlots = 0;
  uint8_t slotNameVersion = 0;
  uint8_t spareArgumentCapacity = 0;
  ScriptValue* registers = nullptr;
  // A finished call's argument array (every value undefined), kept for the
  // next call of as many arguments or fewer.
  ScriptValue* spareArguments = nullptr;
  ScriptValue slotThis = ScriptValue::Undefined();
  SecurityContext* slotCurrent = nullptr;
  SecurityContext* slotEffective = nullptr;
  ScriptObject* slotSuperOf = nullptr;
  uint32_t slotSuperSteps = 0;
};

}  // namespace vxm
