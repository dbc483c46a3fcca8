// A text field bound to a script variable: its registration in the player's
// bindings under the variable's absolute path, the first synchronisation
// with the variable, the variable's new values shown in the field, the
// field's scrolling through the variable, and the re-binding after a clip
// was renamed.
#include "text/edit_text_variable.h"

#include <cstring>

#include "core/cstring_utils.h"
#include "core/interpreter/scoped_assignment.h"
#include "core/interpreter/target_paths.h"
#include "core/mem_alloc.h"
#include "core/script_string.h"
#include "core/security_scope.h"
#include "player/character.h"
#include "player/display_object.h"
#include "player/display_walk.h"
#include "player/player.h"
#include "player/sprite.h"
#include "player/timeline_thread.h"
#include "text/edit_text.h"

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
  SecurityScope scope(*player, FieldSecurity(*this));
  const int version = GetMovieVersion();
  if (IsBound(*this)) {
    char* value = nullptr;
    {
      FieldRulesScope rules(*player, version);
      value = GetVariableAsCStringByCName(*player, nullptr, boundPath);
    }
    if (value != nullptr) {
      SetVariableText(value);
      MemFree(value);
      if (displayObject != nullptr) displayObject->Invalidate();
      return;
    }
  }
  if (initialText == nullptr) return;
  SetVariableText(initialText);
  if (IsBound(*this)) {
    // The variable exists from now on, with the record's text.
    FieldRulesScope rules(*player, version);
    SetVariableFromText(*player, nullptr, boundPath, initialText);
  } else if (displayObject != nullptr && !displayObject->name.IsUndefined()) {
    MemFree(initialText);
    initialText = nullptr;
  }
  if (displayObject != nullptr) displayObject->Invalidate();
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
