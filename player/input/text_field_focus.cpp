// The player's side of keyboard focus and text fields under the input:
// showing the focus on a field, button or clip (the focus rectangle), the
// right-button focus, the caret blink and the input-method composition,
// the focused field's state kept while a timeline seeks,
// typing into the focused field with its change notifications, and ending
// a field's selection.
#include <cstring>

#include "player/interpreter/action_interpreter.h"
#include "player/actions/movie_control_actions.h"
#include "player/interpreter/function_call.h"
#include "player/interpreter/interpreter_state.h"
#include "player/actions/scoped_assignment.h"
#include "player/script_clips/target_paths.h"
#include "core/memory/mem_alloc.h"
#include "core/script/value_stack.h"
#include "core/script/script_object.h"
#include "player/timeline/action_queue.h"
#include "player/movie/character.h"
#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/input/input_state.h"
#include "player/player.h"
#include "player/input/text_field_input.h"
#include "player/input/text_focus_state.h"
#include "player/text_services.h"
#include "player/timeline/timeline_thread.h"

namespace vxm {
namespace {

constexpr int32_t kTextChangedEvent = 19;  // the handler index of "onChanged"

bool IsClipKind(int kind) { return kind == kCharSprite || kind == kCharLoadedMovie; }

// Counts are in 16-bit units, so three units compare six bytes. Two empty texts are equal without
// memcmp being called, which keeps null pointers out of it.
bool SameText(const uint16_t* a, int32_t aCount, const uint16_t* b, int32_t bCount) {
  return aCount == bCount && (aCount == 0 || std::memcmp(a, b, sizeof(uint16_t) * size_t(aCount)) == 0);
}

}  // namespace

void* TextFieldOf(const DisplayObject* object) {
  if (object == nullptr || object->kind() != kCharTextField) return nullptr;
  return object->extras().editText;
}

// Collapses the selection to the start and hides the caret. Resetting caretBlink to 0 means the
// next ToggleCaretBlink flips it to 1 and shows the caret. input.textFocus is left alone here;
// moving or clearing it is up to the caller.
void Player::EndTextFieldSelection(DisplayObject* field) {
  void* text = TextFieldOf(field);
  if (text == nullptr) return;
  TextFieldSetSelection(text, 0, 0, true);
  TextFieldSetCaretVisible(text, false);
  caretBlink = 0;
  field->Invalidate();
}

void Player::FocusTextFieldAt(int32_t x, int32_t y) {
  if (QuitIfCorruptMovie()) return;
  DisplayObject* hit = displayList().MouseTargetAtPoint(SPoint{x, y});
  void* field = TextFieldOf(hit);
  if (field == nullptr) return;
  // A click in the field that already has the focus skips this and only places the caret again.
  if (input.textFocus != nullptr && input.textFocus != hit) EndTextFieldSelection(input.textFocus);
  TextFieldPlaceCaretAt(field, x, y);
  SetTextFocus(hit);
  hit->Invalidate();
}

void Player::SetFocus(DisplayObject* object, bool viaMouse) {
  DisplayList& list = displayList();
  // A text field takes the text focus with all of its text selected.
  if (void* field = TextFieldOf(object)) {
    // Focusing the field that already holds the text focus does nothing, so the user's selection
    // is not replaced by select-all.
    if (input.textFocus != object) {
      if (input.textFocus != nullptr) EndTextFieldSelection(input.textFocus);
      SetSelectionFocus(object);
      input.textFocus = object;
      focusedFieldBounds = SRect();
      object->GetStageBounds(&focusedFieldBounds, false);
      TextFieldSelectAll(field);
      object->Invalidate();
      // Works on a copy, scaled to the raster units of the stage bounds before the test;
      // input.pointer keeps its own units. An overText of 2 makes ComputeCursor return kind 4.
      SPoint pointer = input.pointer;
      if (list.stage != nullptr) list.stage->raster.ScalePoint(&pointer);
      if (SRect::ContainsPoint(focusedFieldBounds, pointer)) input.overText = 2;
    }
    return;
  }
  input.overText = 0;
  // A click away from a field ends its focus, unless a drag selects in it.
  if (viaMouse && input.textFocus != nullptr && !IsFocusedTextSelecting()) {
    EndTextFieldSelection(input.textFocus);
    SetSelectionFocus(nullptr);
    input.textFocus = nullptr;
    focusedFieldBounds.SetEmpty();
  }
  // Null, or anything that is neither clip nor button, stops here with the focus rectangle
  // untouched; ClearFocusRect is what drops it.
  if (object == nullptr || !(IsClipKind(object->kind()) || object->kind() == kCharButton)) {
    focusByMouse = viaMouse ? 1 : 0;
    return;
  }
  if (object->kind() == kCharButton || object->HasButtonHandlers()) {
    bool changed = false;
    // An object not yet tracked is passed to TrackMouse twice, first with false and then with
    // viaMouse; a tracked one only once. The |= does not short-circuit, so the second call happens
    // whatever the first returned, and the actions run once after both.
    if (list.trackedObject != object) changed |= list.TrackMouse(object, false);
    changed |= list.TrackMouse(object, viaMouse);
    if (changed) ActionInterpreter::DoActions(*this, false);
  }
  // The focus rectangle: the player's _focusrect unless the object says.
  const uint8_t mode = object->extras().focusRectMode;
  // Mode 255 defers to the player's setting, 0 turns the rectangle off even when the player allows
  // it, and other values turn it on.
  const bool allowed = mode == 255 ? focusRectEnabled : mode != 0;
  // Must come before focusRect is overwritten below, while it still holds the former object's
  // area.
  if (list.focusObject != nullptr && list.focusObject != object) list.InvalidateFocusRect(list.focusObject);
  if (allowed) {
    // Stage bounds are in raster units already.
    list.focusRect = SRect();
    object->GetStageBounds(&list.focusRect, false);
    list.focusObject = object;
    list.InvalidateFocusRect(object);
    input.focusRectShown = true;
  } else {
    list.ClearFocusIf(list.focusObject);
    list.focusRect.SetEmpty();
    input.focusRectShown = false;
  }
  focusByMouse = viaMouse ? 1 : 0;
}

void Player::ClearFocusRect() {
  DisplayList& list = displayList();
  input.overText = 0;
  input.focusRectShown = false;
  if (list.focusObject != nullptr) {
    // Invalidate first: focusObject and focusRect still describe the drawn rectangle at this
    // point, and both are reset afterwards.
    list.InvalidateFocusRect(list.focusObject);
    list.ClearFocusIf(list.focusObject);
  }
  list.focusRect.SetEmpty();
  focusByMouse = 0;
}

bool Player::IsFocusedTextSelecting() { return TextFieldIsSelecting(TextFieldOf(input.textFocus)); }

void Player::SetFocusedTextFlag(uint8_t composing) {
  void* field = TextFieldOf(input.textFocus);
  if (field == nullptr) return;
  TextFieldSetComposing(field, composing);
  input.textFocus->Invalidate();
}

void TextFocusState::Capture(PlayerCore* player) { InstalledTextServices().captureTextFocus(this, player); }

// Frees the path this state owns and zeroes what was captured, but leaves seeks alone, since that
// count belongs to TextFocusSeekScope.
void TextFocusState::Clear() {
  MemFree(path);
  path = nullptr;
  clip = nullptr;
  depth = selectionBegin = selectionEnd = hscroll = scroll = mouseSelecting = 0;
}

TextFocusSeekScope::TextFocusSeekScope(PlayerCore* player) {
  Player* full = player != nullptr ? player->AsPlayer() : nullptr;
  if (full == nullptr) return;
  state_ = &full->textFocusState;
  // Seeks can nest, and only the outermost scope captures. With two scopes the count goes 0, 1, 2
  // and back, so the state is taken at the first step and cleared when the count returns to 0; an
  // inner seek cannot overwrite it.
  if (state_->seeks++ == 0) state_->Capture(player);
}

TextFocusSeekScope::~TextFocusSeekScope() {
  if (state_ != nullptr && --state_->seeks == 0) state_->Clear();
}

void Player::ToggleCaretBlink() {
  DisplayObject* focus = input.textFocus;
  if (focus == nullptr) return;
  caretBlink ^= 1u;
  TextFieldSetCaretVisible(TextFieldOf(focus), caretBlink != 0);
  focus->Invalidate();
}

int Player::TypeIntoFocusedField(KeyEvent& event) {
  DisplayObject* focus = input.textFocus;
  void* field = TextFieldOf(focus);
  if (field == nullptr) return 0;
  int32_t beforeCount = 0, afterCount = 0;
  // The text is copied before the key is handled, because the handler edits the field in place and
  // there would be nothing left to compare with.
  uint16_t* before = TextFieldTextCopy(field, &beforeCount);
  const bool used = TextFieldHandleKey(field, event);
  uint16_t* after = used ? TextFieldTextCopy(field, &afterCount) : nullptr;
  // A missing copy counts as a change, so the notifications still run when the two texts cannot be
  // compared.
  const bool changed = before == nullptr || after == nullptr || !SameText(before, beforeCount, after, afterCount);
  MemFree(before);
  MemFree(after);
  // The result says whether a text field had the focus, not whether it used the key: an ignored
  // key also returns 1.
  if (!used || !changed) {
    focus->Invalidate();
    return 1;
  }
  TimelineThread* parent = focus->GetActionTarget();
  if (const char* variable = TextFieldVariableName(field); variable != nullptr && parent != nullptr) {
    char* text = TextFieldValueText(field);
    // The variable is set before any notification, so a "_changed" frame or function already reads
    // the new text. A null value is stored as an empty string.
    SetVariableFromText(*this, parent, variable, text != nullptr ? text : "");
    MemFree(text);
    // The notification "<variable>_changed": a frame of that name runs its
    // actions, else a function of that name on the parent clip is called.
    const size_t n = std::strlen(variable);
    // The sizeof counts the terminating zero: "score" needs 5 + 9 = 14 bytes, and the second
    // memcpy brings the terminator along.
    char* name = static_cast<char*>(MemAlloc(n + sizeof "_changed"));
    if (name != nullptr) {
      std::memcpy(name, variable, n);
      std::memcpy(name + n, "_changed", sizeof "_changed");
      int32_t frame = 0;
      TimelineThread* clip = ResolveFrameTarget(*this, name, parent, &frame);
      ActionQueue* queue = displayList().queues[kQueueFrame];
      if (clip != nullptr && queue != nullptr && QueueFrameActions(*this, clip, frame, queue)) {
        ActionInterpreter::DoActions(*this, false);
      } else if (parent->scriptObject != nullptr) {
        InterpreterState* state = GetInterpreterState(*this);
        // Remembers the stack height so that values left by the call are dropped once its actions
        // have run: a stack of 3 that grew to 4 is cut back to 3.
        const uint32_t depth = state != nullptr ? state->stack()->count() : 0;
        if (CallFunctionAndRun(*this, parent->scriptObject, parent, InternNarrow(name, GetCurrentVersion()), 0,
                               nullptr)) {
          ActionInterpreter::DoActions(*this, false);
        }
        if (state != nullptr) state->stack()->Truncate(depth);
      }
      MemFree(name);
    }
  }
  // The field's own change event (its TextField object's listeners).
  TimelineThread* own = focus->timeline;
  // The timeline must belong to this very object; a display object can carry another's timeline,
  // as the temporary ones made by ForEachHitStateObject do.
  if (own != nullptr && own->displayObject == focus && own->scriptObject != nullptr &&
      own->scriptObject->classCode() == kClassTextField) {
    if (ActionQueue* queue = displayList().queues[kQueueFrame]) {
      // Only queued: unlike the variable's notification, no DoActions follows here, so the
      // listeners run when the frame queue is next processed.
      queue->Add(this, nullptr, 0, own, kTextChangedEvent, own->scriptObject->GetSecurityOwner());
    }
  }
  focus->Invalidate();
  return 1;
}

}  // namespace vxm
