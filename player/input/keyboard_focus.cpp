// Keyboard focus: the tab candidates and their order, Tab and arrow-key
// navigation with the focus rectangle, pressing the focused button with
// Enter or space, and the Selection focus events.
#include <cstdlib>

#include "core/memory/garbage_collector.h"
#include "player/interpreter/action_interpreter.h"
#include "core/script/member_lookup.h"
#include "core/script/script_object.h"
#include "core/script/security_scope.h"
#include "player/movie/character.h"
#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/input/input_dispatch.h"
#include "player/player.h"
#include "player/input/text_field_input.h"
#include "player/timeline/timeline_thread.h"

namespace vxm {
namespace {

bool IsClipKind(int kind) { return kind == kCharSprite || kind == kCharLoadedMovie; }

// The clip whose script object speaks for the object (its own timeline).
TimelineThread* OwnTimeline(const DisplayObject* o) {
  if (o == nullptr || o->timeline == nullptr || o->timeline->displayObject != o) return nullptr;
  return o->timeline;
}

// The level number an object lives in (the depth of its root clip).
int32_t LevelOf(const DisplayObject* o) {
  while (o->parent != nullptr && o->parent->parent != nullptr) o = o->parent;
  return o->depth;
}

// Runs the method at once, with the other object's clip, or null, as its argument; an object
// without a clip of its own or without such a method is passed over. Callers must expect scripts
// to have changed the focus, the display list and the candidates on return.
void CallFocusHandler(Player& player, DisplayObject* object, const char* method, DisplayObject* argument) {
  TimelineThread* t = OwnTimeline(object);
  if (t == nullptr || t->scriptObject == nullptr) return;
  SecurityScope scope(player, t->scriptObject->GetSecurityOwner());
  ScriptValue function = ScriptValue::Undefined();
  if (GetMemberByCName(player, t->scriptObject, method, &function, 0, nullptr) == 0) return;
  function = function.LookThrough();
  if (!function.IsObject()) return;
  ScriptValue arg = ScriptValue::Null();
  TimelineThread* at = OwnTimeline(argument);
  if (at != nullptr && at->scriptObject != nullptr) arg.SetClipRef(player, at->scriptObject);
  ScriptValue result;
  player.CallFunction(function.Object(), t->scriptObject, &arg, 1, &result);
  ActionInterpreter::DoActions(player, false);
}

ScriptValue FocusArgument(Player& player, DisplayObject* o) {
  ScriptValue v = ScriptValue::Null();
  TimelineThread* t = OwnTimeline(o);
  if (t != nullptr && t->scriptObject != nullptr) v.SetClipRef(player, t->scriptObject);
  return v;
}

}  // namespace

// The result is the shared input.candidates array, not a copy: the next call overwrites it and
// ForgetDisplayObject nulls entries, so callers test `object` and copy what they keep.
FocusCandidate* Player::BuildTabOrder(int32_t* count) {
  input.candidateCount = 0;
  bool hasTabIndex = false;
  // Depth-first over the stage in display order, with an explicit stack.
  DisplayObject* stack[256];
  int top = 0;
  DisplayObject* root = displayList().root;
  DisplayObject* next = root != nullptr ? root->firstChild : nullptr;
  while (next != nullptr || top > 0) {
    if (next == nullptr) {
      next = stack[--top]->next;
      continue;
    }
    DisplayObject* o = next;
    int32_t tabIndex = -1;
    const bool tabStop = IsTabStop(o, &tabIndex);
    // The first explicit tab index switches the whole order to indexed objects: those collected so
    // far are dropped, and later ones without an index are passed over.
    if (tabIndex != -1 && !hasTabIndex) {
      hasTabIndex = true;
      input.candidateCount = 0;
    }
    if ((o->flags & kObjVisible) == 0 ||
        (input.navigationSuspended && LevelOf(o) != PlayerCore::kFirstHighLevel)) {
      next = o->next;
      continue;
    }
    if (tabStop && !(hasTabIndex && tabIndex == -1) && !AddTabCandidate(o)) break;
    const int kind = o->kind();
    // A button is a single stop, and a clip with tabChildren false hides its children but may be a
    // stop itself. With 256 levels open the walk goes no deeper and continues with the siblings.
    const bool descend = o->firstChild != nullptr && kind != kCharButton &&
                         !(IsClipKind(kind) && !o->GetScriptFlag("tabChildren", true)) && top < 256;
    if (descend) {
      stack[top++] = o;
      next = o->firstChild;
    } else {
      next = o->next;
    }
  }
  FocusCandidate* c = input.candidates;
  SortTabEntries(c, input.candidateCount);
  // Sorted positions replace the keys, so objects that share an index still get distinct keys:
  // indexes 5, 5, 9 become 0, 1, 2. NavigateTab looks for strictly greater or smaller keys and
  // would otherwise skip one of the equals.
  if (hasTabIndex) {
    for (int32_t i = 0; i < input.candidateCount; ++i) c[i].key = i;
  }
  *count = input.candidateCount;
  return input.candidates;
}

// Matches by stage bounds and not by pointer, since a script may have put another object in the
// same place. `out` is left alone when nothing matches.
bool Player::FindFocusableByRect(const SRect& rect, FocusCandidate* out) {
  int32_t count = 0;
  FocusCandidate* list = BuildTabOrder(&count);
  for (int32_t i = 0; i < count; ++i) {
    if (list[i].object != nullptr && SRect::NearlyEqual(list[i].bounds, rect, 0)) {
      *out = list[i];
      return true;
    }
  }
  return false;
}

void Player::FindDirectionalCandidates(const FocusCandidate* current, FocusCandidate* out[4]) {
  for (int d = 0; d < 4; ++d) out[d] = nullptr;
  int32_t count = 0;
  FocusCandidate* list = BuildTabOrder(&count);
  const SRect cur = current != nullptr ? current->bounds : SRect{0, 0, 0, 0};
  const DisplayObject* self = current != nullptr ? current->object : nullptr;
  for (int32_t i = 0; i < count; ++i) {
    FocusCandidate* c = &list[i];
    if (c->object == nullptr || c->object == self) continue;
    const SRect& b = c->bounds;
    // The slots are up, down, right, left, as NavigateByKey numbers them, and y grows downward.
    // From 100..200 on both axes, a candidate at x 250..300, y 50..80 holds for up (80 < 200) and
    // right (300 > 200) and competes for both.
    const bool holds[4] = {b.ymax < cur.ymax, b.ymin > cur.ymax, b.xmax > cur.xmax, b.xmin < cur.xmin};
    for (int d = 0; d < 4; ++d) {
      // The slot's entry keeps ties (the earlier in tab order).
      if (holds[d]) out[d] = ChooseNearer(d, cur, out[d], c);
    }
  }
}

void Player::NavigateTab(bool backward, int* boundary) {
  FocusRecord& focus = input.navigationFocus;
  if (input.textFocus != nullptr) {
    focus.object = input.textFocus;
    input.textFocus->GetStageBounds(&focus.bounds, false);
  }
  ClearFocusRect();
  int32_t count = 0;
  FocusCandidate* list = BuildTabOrder(&count);
  int32_t key = -1;
  if (focus.object != nullptr) {
    key = focus.object->extras().tabIndex != -1 ? focus.object->extras().tabIndex : TabPositionKey(focus.bounds);
    for (int32_t i = 0; i < count; ++i) {
      // BuildTabOrder has renumbered an indexed list, so the object's key is now its position
      // there and not its tab index.
      if (list[i].object == focus.object && focus.object->extras().tabIndex != -1) key = list[i].key;
    }
  }
  if (count == 0) {
    focus = FocusRecord{};
    if (boundary != nullptr) *boundary = backward ? -1 : 1;
    return;
  }
  int32_t found = -1;
  // The second pass is for a search that lands on the focused object itself, whose key in the list
  // can differ from the one computed above; it goes on from the list's key.
  for (int step = 0; step < 2; ++step) {
    found = -1;
    if (!backward) {
      for (int32_t i = 0; i < count && found < 0; ++i) {
        if (list[i].key > key) found = i;
      }
    } else {
      for (int32_t i = count - 1; i >= 0 && found < 0; --i) {
        if (list[i].key < key) found = i;
      }
    }
    if (found < 0) {
      // A caller that passes `boundary` gets -1 or 1 and the focus stays where it was; without it
      // the search wraps to the other end of the list.
      if (boundary != nullptr) {
        *boundary = backward ? -1 : 1;
        if (focus.object != nullptr) SetFocusWithRect(focus.object);
        return;
      }
      found = backward ? count - 1 : 0;
    }
    if (list[found].object != focus.object || focus.object == nullptr) break;
    key = list[found].key;
    if (step == 1) break;
  }
  // A copy, because the focus handlers that SetFocusWithRect runs may rebuild the list.
  FocusCandidate chosen = list[found];
  focus.object = chosen.object;
  focus.bounds = chosen.bounds;
  SetFocusWithRect(chosen.object);
}

void Player::NavigateDirection(int direction) {
  const FocusRecord remembered = input.navigationFocus;
  ClearFocusRect();
  FocusCandidate current;
  current.object = remembered.object;
  current.bounds = remembered.bounds;
  FocusCandidate* found[4];
  FindDirectionalCandidates(remembered.object != nullptr ? &current : nullptr, found);
  if (direction >= 0 && direction < 4 && found[direction] != nullptr) {
    FocusCandidate chosen = *found[direction];
    input.navigationFocus.object = chosen.object;
    input.navigationFocus.bounds = chosen.bounds;
    SetFocusWithRect(chosen.object);
  } else {
    input.navigationFocus = remembered;
    if (remembered.object != nullptr) SetFocusWithRect(remembered.object);
  }
}

bool Player::NavigateByKey(KeyEvent& event, int* boundary) {
  // Bit 1 was set by SetSelectionFocus when a keyDown handler moved the focus. The key that
  // follows is used up here, or it would move the focus a second time.
  if (input.keyDownDispatch & 2) {
    input.keyDownDispatch = 0;
    return true;
  }
  FocusRecord& focus = input.navigationFocus;
  if (event.special && event.code == kKeyTab) {
    if (focus.object == nullptr) focus = input.previousNavigationFocus;
    input.previousNavigationFocus = focus;
    NavigateTab(event.shift != 0, boundary);
    return focus.object != nullptr;
  }
  if (focus.object == nullptr || input.textFocus != nullptr || !input.focusRectShown) return false;
  input.previousNavigationFocus = focus;
  if (event.special) {
    int direction = -1;
    switch (event.code) {
      case kKeyLeft: direction = 3; break;
      case kKeyRight: direction = 2; break;
      case kKeyUp: direction = 0; break;
      case kKeyDown: direction = 1; break;
      default: break;
    }
    if (direction >= 0) {
      NavigateDirection(direction);
      return focus.object != nullptr;
    }
  }
  if (event.code == kKeyEnter || event.code == kKeySpace) {
    // Saved first, as scripts run by the press may remove the button. If nothing focusable has
    // these bounds afterwards, the focus moves to the next stop.
    const SRect bounds = focus.bounds;
    ClearNavigationFocus();
    FocusCandidate again;
    if (!FindFocusableByRect(bounds, &again)) NavigateTab(false, nullptr);
    return true;
  }
  // While the focus rectangle is shown, other keys count as used, so OnKeyChar does not pass them
  // on as typing.
  return focus.object != nullptr;
}

// The SetFocus pair, true then false, plays the press and release of the focused button; an object
// that is no button and has no button handlers gets neither.
void Player::ClearNavigationFocus() {
  DisplayObject* o = input.navigationFocus.object;
  if (o != nullptr && (o->kind() == kCharButton || o->HasButtonHandlers())) {
    SetFocus(o, true);
    SetFocus(o, false);
  }
  input.buttonState = -1;
}

void Player::SetFocusWithRect(DisplayObject* object) {
  ClearFocusRect();
  if (input.textFocus != nullptr) EndTextFieldSelection(input.textFocus);
  input.textFocus = nullptr;
  input.keyboardFocusOwner = object;
  SetFocus(object, false);
  input.navigationFocus.object = object;
  input.navigationFocus.bounds = SRect();
  if (object != nullptr) object->GetStageBounds(&input.navigationFocus.bounds, false);
  // Reads the slot again and not the parameter: ForgetDisplayObject nulls the slot if the object
  // was removed meanwhile.
  SetSelectionFocus(input.keyboardFocusOwner);
  input.buttonState = -1;
}

void Player::SetSelectionFocus(DisplayObject* object) {
  DisplayObject* old = input.selectionFocus;
  if (object == old) return;
  if (input.keyDownDispatch & 1) input.keyDownDispatch |= 2;
  const bool ownerWasSet = input.keyboardFocusOwner != nullptr;
  if (old != nullptr) CallFocusHandler(*this, old, "onKillFocus", object);
  // An owner that was set before onKillFocus and is null after it means that the handler removed
  // the new object or dropped the focus, so nothing becomes focused.
  if (ownerWasSet && input.keyboardFocusOwner == nullptr) object = nullptr;
  input.selectionFocus = object;
  if (object != nullptr) CallFocusHandler(*this, object, "onSetFocus", old);
  ScriptValue args[2] = {FocusArgument(*this, old), FocusArgument(*this, object)};
  InputBroadcastToListeners(*this, "Selection", "onSetFocus", args, 2, false);
}

void Player::HandleWindowFocus(bool gained) {
  if (gained) return;
  // Hides the caret while textFocus still names the field; the next call clears it. Gaining the
  // window focus restores nothing.
  TextFieldSetCaretVisible(TextFieldOf(input.textFocus), false);
  SetFocusWithRect(nullptr);
}

void Player::SuspendNavigationFocus() {
  if (input.navigationSuspended) return;
  input.navigationSuspended = true;
  // Taken before SetFocusWithRect clears selectionFocus. The guard above keeps a second call from
  // overwriting it with null.
  input.savedFocus = input.selectionFocus;
  SetFocusWithRect(nullptr);
}

void Player::ResumeNavigationFocus() {
  if (!input.navigationSuspended) return;
  input.navigationSuspended = false;
  DisplayObject* saved = input.savedFocus;
  // Emptied before the focus change runs scripts. An object removed during the suspension has
  // already left null here, and then the current focus stays.
  input.savedFocus = nullptr;
  if (saved != nullptr) SetFocusWithRect(saved);
}

}  // namespace vxm
