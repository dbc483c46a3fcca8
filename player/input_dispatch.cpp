// What input sends to scripts. The clip-event part walks a clip's attached
// event records and its script object's handler mask; the listener part
// calls broadcastMessage on the built-in object of each security domain
// that a level belongs to.
#include "player/input_dispatch.h"

#include "core/interpreter/action_interpreter.h"
#include "core/interpreter/broadcast.h"
#include "core/interpreter/function_call.h"
#include "core/interpreter/interpreter_state.h"
#include "core/value_stack.h"
#include "core/interpreter/global_object.h"
#include "core/member_lookup.h"
#include "core/script_object.h"
#include "core/security_scope.h"
#include "player/clip_event_scan.h"
#include "player/display_list.h"
#include "player/display_object.h"
#include "player/player.h"
#include "player/sprite.h"
#include "player/timeline_thread.h"

namespace vxm {
namespace {

// Arguments past this count are dropped; the array built for a broadcast has one slot more, for
// the method name.
constexpr int kMaxListenerArguments = 8;

struct KeyPressQuery {
  TimelineThread* clip;
  uint32_t event;
  int keyCode;
  bool queued;
};

// Attached records of the event; a key-press record matches only its key code.
bool QueueAttachedActions(TimelineThread* t, uint32_t event, int keyCode) {
  // Only a key press needs its own scan, because the key code must be compared too; other events
  // go to the clip's own dispatch.
  if (event != kInputKeyPress) return t->DispatchClipEvent(event);
  if (t->clipActions == nullptr || t->displayList == nullptr) return false;
  KeyPressQuery q{t, event, keyCode, false};
  ScanClipEvents(t->clipActions, t->clipActionsLength, t->GetVersion(),
                 [](const ClipEventRecordView& r, void* c) {
                   auto* query = static_cast<KeyPressQuery*>(c);
                   // The scan has stepped over the key code byte already.
                   if ((r.events & query->event) == 0 || r.length < 1) return true;
                   if (r.actions[-1] != query->keyCode) return true;
                   TimelineThread* clip = query->clip;
                   // The id is the clip's base plus the offset of these actions in its data, so
                   // records of one clip differ: base 1000 and offset 24 give 1024.
                   const uint32_t id = uint32_t(clip->clipActionsIdBase + (r.actions - clip->clipActions));
                   // Handler -1 marks the record as bytecode to run; DoActions takes another
                   // number as a script handler.
                   if (clip->displayList->queues[kQueueFrame]->Add(clip->player, r.actions, id, clip, -1, nullptr,
                                                                   r.length))
                     query->queued = true;
                   return true;
                 },
                 &q);
  return q.queued;
}

// The frame label a button-like event of a clip goes to, or null.
const char* ButtonFrameLabel(int index, bool labelFlag) {
  // The cases are bit numbers from ClipEventIndex, so event 0x400 is case 10 and leads to _down.
  // labelFlag matters for 16 alone.
  switch (index) {
    case 10: case 15: return "_down";
    case 12: case 14: return "_up";
    case 11: case 13: return "_over";
    case 16: return labelFlag ? "_up" : "_over";
    default: return nullptr;
  }
}

}  // namespace

int ClipEventIndex(uint32_t event) {
  // Zero must be refused: it has no set bit, and the loop below would not find one. event & (event
  // - 1) clears the lowest set bit, so 0x600 leaves 0x400 and gives -1, while 0x400 leaves 0 and
  // gives 10. The highest index is 18.
  if (event == 0 || (event & (event - 1)) != 0 || event > 0x40000) return -1;
  int index = 0;
  while ((event >> index) != 1) ++index;
  return index;
}

bool InputDispatchClipEvent(TimelineThread* clip, uint32_t event, int keyCode, bool labelFlag) {
  if (clip == nullptr || clip->displayList == nullptr) return false;
  bool result = QueueAttachedActions(clip, event, keyCode);
  // Clips below version 6 stop here, with attached records only; frame labels and script handlers
  // follow for the rest.
  if (clip->GetVersion() < 6) return result;
  const int index = ClipEventIndex(event);
  if (index < 0) return result;
  if (const char* label = ButtonFrameLabel(index, labelFlag)) {
    const int32_t frame = clip->FindLabel(label, 0);
    if (frame >= 0) {
      clip->GotoAndStop(frame);
      result = true;
    }
  }
  if (event == kInputKeyDown || event == kInputKeyUp) {
    Player* player = clip->player->AsPlayer();
    // Key down and key up reach the script handler only on the clip with keyboard focus. Attached
    // records were handled before this test, so `result` is returned rather than false.
    if (player != nullptr && clip->displayObject != player->input.keyboardFocusOwner) return result;
  }
  if (index == 17 || clip->scriptObject == nullptr) return result;
  // The mask is tested first so that a record is queued only when the script object has a handler
  // for this event.
  if ((clip->scriptObject->GetHandlerMask(*clip->player) & event) == 0) return result;
  clip->displayList->queues[kQueueFrame]->Add(clip->player, nullptr, 0, clip, index, nullptr);
  return true;
}

void InputDispatchClipEventToAll(Player& player, uint32_t event, bool runNow) {
  PtrVector& timelines = player.displayList().timelines;
  bool queued = false;
  // A dispatch may add or remove timelines: walk a snapshot by index.
  for (int32_t i = 0; i < timelines.Count(); ++i) {
    // Count() is read again each round, so the index stays within a list that shrank, and
    // timelines appended by a dispatch get the event too.
    auto* t = static_cast<TimelineThread*>(timelines.At(i));
    if (t == nullptr || t->displayObject == nullptr) continue;
    const int kind = t->displayObject->kind();
    if (kind != kCharSprite && kind != kCharLoadedMovie) continue;
    queued |= InputDispatchClipEvent(t, event, 0, false);
  }
  if (!runNow || !queued) return;
  // With false, DoActions returns at once while a script is running, and the records stay queued.
  ActionInterpreter::DoActions(player, false);
  player.DoFrame(true);
}

bool InputCallFunction(Player& player, ScriptObject* function, ScriptObject* thisObject, const ScriptValue* args,
                       int count, ScriptValue* result) {
  // Set before any early return, so a failed call leaves undefined in `result`.
  result->SetUndefined();
  InterpreterState* state = GetInterpreterState(player);
  if (state == nullptr || state->stack() == nullptr || function == nullptr || player.abortFlag) return false;
  ValueStack& stack = *state->stack();
  // The first argument goes on top.
  for (int i = count - 1; i >= 0; --i) {
    if (!stack.Push(args[i])) return false;
  }
  if (!CallFunctionAndRun(player, thisObject, nullptr, ScriptValue::Undefined(), count, function)) return false;
  ScriptValue out = stack.Pop();
  *result = out.LookThrough();
  out.Release();
  return true;
}

bool InputBroadcastToListeners(Player& player, const char* path, const char* method, const ScriptValue* args,
                               int count, bool runNow) {
  (void)runNow;  // the broadcast runs its listeners nested, at once
  bool handled = false;
  // Domains already handled, up to 16 of them: levels that share one get a single broadcast, so
  // three levels in two domains make two.
  const ScriptDomains::Domain* served[16] = {};
  int servedCount = 0;
  for (Sprite* level = player.firstLevel(); level != nullptr; level = level->nextLevel) {
    ScriptObject* clipObject = level->scriptObject;
    SecurityContext* context = clipObject != nullptr ? clipObject->GetSecurityOwner() : nullptr;
    if (context == nullptr || player.scriptDomains() == nullptr) continue;
    const ScriptDomains::Domain* domain = player.scriptDomains()->Find(context, false);
    if (domain == nullptr || domain->global == nullptr) continue;
    bool seen = false;
    for (int i = 0; i < servedCount; ++i) seen |= served[i] == domain;
    if (seen) continue;
    if (servedCount < 16) served[servedCount++] = domain;
    SecurityScope scope(player, context);
    ScriptValue owner = ScriptValue::Undefined();
    if (GetMemberByCName(player, domain->global, path, &owner, 0, nullptr) == 0 || !owner.IsObject()) continue;
    ScriptValue broadcast = ScriptValue::Undefined();
    if (GetMemberByCName(player, owner.Object(), "broadcastMessage", &broadcast, 0, nullptr) == 0) continue;
    broadcast = broadcast.LookThrough();
    if (!broadcast.IsObject()) continue;
    ScriptValue passed[kMaxListenerArguments + 1];
    passed[0] = player.InternCString(method);
    // With count 10, n is 8 and nine values are passed, the method name first.
    const int n = count < kMaxListenerArguments ? count : kMaxListenerArguments;
    for (int i = 0; i < n; ++i) passed[i + 1] = BroadcastArgument(player, args[i]);
    ScriptValue result;
    // Only a real boolean true counts as handled; a number 1 does not. One such answer is enough,
    // and the remaining domains are still called.
    if (InputCallFunction(player, broadcast.Object(), owner.Object(), passed, n + 1, &result))
      handled |= result.TypeCode() == kTypeBool && result.BoolValue();
  }
  return handled;
}

}  // namespace vxm
