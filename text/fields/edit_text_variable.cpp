// A text field bound to a script variable: its registration in the player's
// bindings under the variable's absolute path, the first synchronisation
// with the variable, the variable's new values shown in the field, the
// field's scrolling through the variable, and the re-binding after a clip
// was renamed.
#include "text/fields/edit_text_variable.h"

#include <cstring>

#include "core/base/cstring_utils.h"
#include "player/actions/scoped_assignment.h"
#include "player/script_clips/target_paths.h"
#include "core/memory/mem_alloc.h"
#include "core/script/script_string.h"
#include "core/script/security_scope.h"
#include "player/movie/character.h"
#include "player/display/display_object.h"
#include "player/display/display_walk.h"
#include "player/player.h"
#include "player/movie/sprite.h"
#include "player/timeline/timeline_thread.h"
#include "text/fields/edit_text.h"

namespace vxm {
namespace {

// The rules of the field's movie for a variable read or write from outside
// a script: its version, and the old-movie rules below version 5.
class FieldRulesScope {
 public:
  FieldRulesScope(PlayerCore& player, int version)
      : player_(player), version_(player.runningVersion), oldMode_(player.oldMovieMode) {
    player.runningVersion = version;
    player.oldMovieMode = version < 5;
  }
  ~FieldRulesScope() {
    player_.runningVersion = version_;
    player_.oldMovieMode = oldMode_;
  }
  FieldRulesScope(const FieldRulesScope&) = delete;
  FieldRulesScope& operator=(const FieldRulesScope&) = delete;

 private:
  PlayerCore& player_;
  int version_;
  bool oldMode_;
};

SecurityContext* FieldSecurity(const EditText& field) {
  const DisplayObject* o = field.displayObject;
  TimelineThread* t = o != nullptr ? o->timeline : nullptr;
  return t != nullptr && t->movie != nullptr ? &t->movie->security : nullptr;
}

bool IsBound(const EditText& field) { return field.boundPath != nullptr && field.boundPath[0] != 0; }

// The variable's text, else the record's initial text (which then creates
// the variable of a bound field).
void ShowVariableOrInitialText(EditText& field) {
  PlayerCore& player = *field.player;
  const int version = field.GetMovieVersion();
  DisplayObject* object = field.displayObject;
  if (IsBound(field)) {
    char* value = nullptr;
    {
      FieldRulesScope rules(player, version);
      value = GetVariableAsCStringByCName(player, nullptr, field.boundPath);
    }
    if (value != nullptr) {
      field.SetVariableText(value);
      MemFree(value);
      if (object != nullptr) object->Invalidate();
      return;
    }
  }
  if (field.initialText == nullptr) return;
  field.SetVariableText(field.initialText);
  if (IsBound(field)) {
    // The variable exists from now on, with the record's text.
    FieldRulesScope rules(player, version);
    SetVariableFromText(player, nullptr, field.boundPath, field.initialText);
  } else if (object != nullptr && !object->name.IsUndefined()) {
    MemFree(field.initialText);
    field.initialText = nullptr;
  }
  if (object != nullptr) object->Invalidate();
}

// A field placed anew while a timeline seeks, where the focused field stood
// and bound to its variable, takes the focused field's state and the focus.
void RestoreSeekFocus(EditText& field) {
  Player* full = field.player != nullptr ? field.player->AsPlayer() : nullptr;
  DisplayObject* object = field.displayObject;
  if (full == nullptr || object == nullptr) return;
  const TextFocusState& saved = full->textFocusState;
  if (saved.seeks == 0 || !saved.holdsField() || full->input.textFocus == object) return;
  if (object->parent != saved.clip || object->depth != saved.depth) return;
  if (std::strcmp(field.boundPath != nullptr ? field.boundPath : "", saved.path) != 0) return;
  field.SetSelection(saved.selectionBegin, saved.selectionEnd, true);
  field.mouseSelecting = saved.mouseSelecting != 0 ? 1 : 0;
  field.SetHScroll(saved.hscroll);
  field.SetScroll(saved.scroll);
  full->input.textFocus = object;
  full->focusedFieldBounds = SRect();
  object->GetStageBounds(&full->focusedFieldBounds, false);
  object->Invalidate();
}

}  // namespace

void EditText::SetVariableName(const char* text) {
  char* copy = StrDup(text != nullptr ? text : "");
  if (copy == nullptr) return;
  MemFree(variableName);
  variableName = copy;
  Rebind();
}

void EditText::Unbind() {
  if (bindingPlayer != nullptr && IsBound(*this)) {
    bindingPlayer->textBindings.Remove(boundPath, this);
    if (bindingPlayer->boundVariableCount > 0) --bindingPlayer->boundVariableCount;
  }
  bindingPlayer = nullptr;
}

void EditText::Rebind() {
  const bool wasBound = IsBound(*this);
  Unbind();
  MemFree(boundPath);
  boundPath = nullptr;
  TimelineThread* target = displayObject != nullptr ? displayObject->GetActionTarget() : nullptr;
  if (player != nullptr && variableName != nullptr && variableName[0] != 0 && target != nullptr) {
    boundPath = GetAbsoluteVariablePath(*player, target, variableName);
    Player* full = player->AsPlayer();
    if (boundPath != nullptr && full != nullptr) {
      if (full->textBindings.Add(boundPath, this)) {
        bindingPlayer = full;
        // From now on writes to the clip's variables are watched.
        ++full->boundVariableCount;
      } else {
        MemFree(boundPath);
        boundPath = nullptr;
      }
    }
  }
  if (boundPath == nullptr) boundPath = StrDup("");
  if (wasBound) SyncFromVariable();
}

void EditText::SetVariableText(const char* text) { SetText(text != nullptr ? text : "", true); }

void EditText::SyncFromVariable() {
  if (player == nullptr) return;
  {
    SecurityScope scope(*player, FieldSecurity(*this));
    ShowVariableOrInitialText(*this);
  }
  RestoreSeekFocus(*this);
}

void EditText::ShowVariableText(Player& owner, ScriptString* text) {
  (void)owner;
  char* narrow = nullptr;
  if (text != nullptr && text->length() != 0) narrow = GetMovieVersion() >= 6 ? text->ToUtf8Copy() : text->ToNarrowCopy();
  if (text != nullptr && text->length() != 0 && narrow == nullptr) return;
  SetVariableText(narrow != nullptr ? narrow : "");
  MemFree(narrow);
  if (displayObject != nullptr) displayObject->Invalidate();
}

int32_t EditText::ScrollLine() const { return scroll; }

int32_t EditText::MaxScrollLine() const {
  // The limit lays the text out first when it must.
  return const_cast<EditText*>(this)->GetMaxScroll();
}

void EditText::SetScrollLine(Player& owner, int32_t line) {
  (void)owner;
  SetScroll(line);
  if (displayObject != nullptr) displayObject->Invalidate();
}

void RebindTextVariables(DisplayObject* object) {
  if (object == nullptr) return;
  WalkStack<DisplayObject*> stack;
  for (DisplayObject* c = object->firstChild; c != nullptr; c = c->next) {
    DisplayObject** slot = stack.Push();
    if (slot == nullptr) return;
    *slot = c;
  }
  while (!stack.empty()) {
    DisplayObject* o = stack.Top();
    stack.Pop();
    if (EditText* field = EditTextOf(o)) field->Rebind();
    for (DisplayObject* c = o->firstChild; c != nullptr; c = c->next) {
      DisplayObject** slot = stack.Push();
      if (slot == nullptr) return;
      *slot = c;
    }
  }
}

}  // namespace vxm
