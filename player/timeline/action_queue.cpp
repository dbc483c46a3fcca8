/*
 * Keeps queued bytecode in singly linked lists of records and tears down the contexts that run
 * them. The add methods go through AddRecord, which applies the drop rules, settles the security
 * context and fills a new or reused record; Append then links a new one at the tail. head_ and
 * tail_ are null together, and appending, moving and prepending rely on that. Cancelling blanks a
 * record but leaves it linked, while PopHead unlinks and frees it. A context frees its queue and
 * value arrays only if ownsQueueAndBlocks is set.
 */
#include "player/timeline/action_queue.h"

#include "core/memory/garbage_collector.h"
#include "core/script/scope_link.h"
#include "core/script/script_object.h"
#include "player/player_core.h"
#include "core/script/security_context.h"
#include "player/timeline/timeline_thread.h"

namespace vxm {

ActionQueue::~ActionQueue() {
  while (head_ != nullptr) PopHead();
}

void ActionQueue::Append(ActionRecord* record) {
  // A moved record still points at its old neighbour, so that link is cut before it becomes the
  // tail.
  record->next = nullptr;
  if (tail_ == nullptr) {
    GcStore(this, &head_, record);
  } else {
    GcStore(tail_, &tail_->next, record);
  }
  GcStore(this, &tail_, record);
}

bool ActionQueue::Add(PlayerCore* player, const uint8_t* actions, uint32_t start, TimelineThread* target,
                      int32_t handler, SecurityContext* security, int32_t limit) {
  return AddRecord(nullptr, player, actions, start, target, handler, security, limit);
}

bool ActionQueue::AddReusing(PlayerCore* player, const uint8_t* actions, uint32_t start, TimelineThread* target,
                             int32_t handler, SecurityContext* security, int32_t limit) {
  // A record qualifies only if it is alone (head is tail) and cancelled. Otherwise null makes
  // AddRecord allocate and append, leaving pending records untouched.
  ActionRecord* only = head_ != nullptr && head_ == tail_ && head_->cancelled() ? head_ : nullptr;
  return AddRecord(only, player, actions, start, target, handler, security, limit);
}

SecurityContext* ActionQueue::RecordSecurity(PlayerCore* player, SecurityContext* security) {
  if (security->domainWord != 0 && !player->bindingLibrary) {
    SecurityContext* running = player->RunningContext();
    if (running != nullptr && running->version >= 7 && running->domain == security->domain) return running;
  }
  return security;
}

// A reused record is the queue's only one and stays linked where it is.
bool ActionQueue::AddRecord(ActionRecord* reused, PlayerCore* player, const uint8_t* actions, uint32_t start,
                            TimelineThread* target, int32_t handler, SecurityContext* security, int32_t limit) {
  if (closed_ || player == nullptr) return false;
  if (target != nullptr && handler != -1 && target->GetVersion() < 6) return false;
  if (security == nullptr) {
    if (target == nullptr || target->scriptObject == nullptr) return false;
    security = target->scriptObject->securityContext();
    if (security == nullptr) return false;
  }
  security = RecordSecurity(player, security);
  ActionRecord* record = reused != nullptr ? reused : new (player->collector()) ActionRecord();
  if (record == nullptr) return false;
  // No return with false follows this point, so a refused add has not touched the reused record.
  record->start = start;
  record->position = start;
  record->contextWord = security->domainWord;
  record->actions = actions;
  GcStore(record, &record->target, target);
  record->handler = handler;
  record->security = security;
  record->limit = limit;
  if (reused == nullptr) Append(record);
  return true;
}

void ActionQueue::PopHead() {
  ActionRecord* record = head_;
  if (record == nullptr) return;
  GcStore(this, &head_, record->next);
  // Without this the next Append would link through the freed record.
  if (head_ == nullptr) tail_ = nullptr;
  delete record;
}

void ActionQueue::FreeAll() {
  while (head_ != nullptr) PopHead();
}

void ActionQueue::PrependQueue(ActionQueue* other) {
  if (other == nullptr || other->head_ == nullptr) return;
  // The other tail is joined to the old head first, since head_ is overwritten below. With A, B in
  // the other queue and C here the result is A, B, C; an empty queue here also takes over the
  // other's tail.
  GcStore(other->tail_, &other->tail_->next, head_);
  if (tail_ == nullptr) GcStore(this, &tail_, other->tail_);
  GcStore(this, &head_, other->head_);
  other->Clear();
}

void ActionQueue::MoveRecordsForTarget(TimelineThread* target, ActionQueue* destination, bool keepHead) {
  if (destination == nullptr || destination == this) return;
  ActionRecord* previous = nullptr;
  ActionRecord* record = head_;
  if (keepHead && record != nullptr) {
    previous = record;
    record = record->next;
  }
  while (record != nullptr) {
    // Append clears record->next, so the successor is fetched before the record can move.
    ActionRecord* following = record->next;
    if (record->target == target) {
      if (previous == nullptr) {
        GcStore(this, &head_, following);
      } else {
        GcStore(previous, &previous->next, following);
      }
      // previous is null when the moved record was the only one left, and then both ends become
      // null.
      if (tail_ == record) tail_ = previous;
      destination->Append(record);
    } else {
      previous = record;
    }
    record = following;
  }
}

void ActionQueue::CancelForTarget(TimelineThread* target, bool keepLoadAndUnload) {
  for (ActionRecord* r = head_; r != nullptr; r = r->next) {
    if (r->target != target) continue;
    // This must come before Cancel, which wipes the action pointer and handler the test reads.
    if (keepLoadAndUnload && target != nullptr && target->IsLoadOrUnloadAction(r)) continue;
    r->Cancel();
  }
}

int ActionQueue::Count() const {
  int n = 0;
  for (ActionRecord* r = head_; r != nullptr; r = r->next) ++n;
  return n;
}

ScriptContext::~ScriptContext() {
  slotThis.Release();
  if (slotSuperOf != nullptr) slotSuperOf->Release();
  if (thisObject != nullptr) thisObject->Release();
  if (scopeChain != nullptr) scopeChain->Release();
  if (ownsQueueAndBlocks) {
    delete queue;
    // Both pointers may name the same array; the comparison leaves that case to the next line, so
    // the array is freed once.
    if (arguments != nullptr && arguments != spareArguments) GarbageCollector::Of(arguments)->Free(arguments);
    if (spareArguments != nullptr) GarbageCollector::Of(spareArguments)->Free(spareArguments);
    if (registers != nullptr) GarbageCollector::Of(registers)->Free(registers);
  }
}

void ScriptContext::ResetTarget() {
  if (thisObject != nullptr) thisObject->Release();
  thisObject = nullptr;
  calledFunction = nullptr;
  thisClip = nullptr;
}

bool ScriptContext::HasScopeObject() const {
  if (version > 5) return calledFunction != nullptr;
  return previous != nullptr;
}

void ScriptContext::ForgetTimeline(TimelineThread* timeline) {
  // Passing false cancels load and unload records too, so no record in this queue keeps the
  // timeline as its target.
  if (queue != nullptr) queue->CancelForTarget(timeline, false);
  if (setTarget == timeline) {
    setTarget = nullptr;
    setTargetFlag = 0;
  }
  if (thisClip == timeline) thisClip = nullptr;
}

}  // namespace vxm
