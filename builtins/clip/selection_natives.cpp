// Table 600 (Selection): the selection indices of the focused text field
// and setting them, the focus as a target path (a field's own path or its
// variable's), and moving the focus by path or through a variable's field.
#include "builtins/language/native_dispatchers.h"
#include "builtins/clip/selection_focus.h"
#include "core/script/conversions.h"
#include "player/script_clips/clip_properties.h"
#include "player/interpreter/native_call.h"
#include "player/script_clips/target_paths.h"
#include "core/memory/mem_alloc.h"
#include "core/base/string_buffer.h"
#include "player/movie/character.h"
#include "player/display/display_object.h"
#include "player/player.h"
#include "player/timeline/timeline_thread.h"
#include "text/fields/edit_text.h"

namespace vxm {

namespace {

enum SelectionMethod {
  kGetBeginIndex = 0, kGetEndIndex = 1, kGetCaretIndex = 2, kGetFocus = 3, kSetFocus = 4, kSetSelection = 5,
};

bool IsMovieClipKind(int kind) { return kind == kCharSprite || kind == kCharLoadedMovie; }

// Selection indices of the focused field: -1 each without one; begin and
// end in text order, the caret where the selection's moving end is.
struct SelectionRange {
  int32_t begin = -1, end = -1, caret = -1;
};

EditText* FocusedField(Player& player) { return EditTextOf(player.input.textFocus); }

SelectionRange ReadSelection(Player& player) {
  const EditText* field = FocusedField(player);
  if (field == nullptr) return SelectionRange{};
  const int32_t anchor = field->selectionBegin;
  const int32_t caret = field->selectionEnd;
  return SelectionRange{anchor < caret ? anchor : caret, anchor < caret ? caret : anchor, caret};
}

// The focused field's path: its own when it has a name in a movie of
// version 6 or later, else its variable's seen from its timeline; false
// when neither can be formed.
bool FocusedFieldPath(Player& player, StringBuffer* path, int* version) {
  DisplayObject* object = player.input.textFocus;
  EditText* field = EditTextOf(object);
  TimelineThread* timeline = object != nullptr ? object->timeline : nullptr;
  if (field == nullptr || timeline == nullptr) return false;
  *version = timeline->GetVersion();
  if (object->name.IsStringOrName() && *version >= 6) {
    return GetTargetPath(player, path, timeline, '.', false) && path->Data() != nullptr;
  }
  // The variable is seen from the clip whose actions the field runs (its
  // own script holder has no children).
  TimelineThread* from = object->GetActionTarget();
  const char* variable = field->variableName != nullptr ? field->variableName : "";
  const char* name = variable;
  TimelineThread* clip = SplitTargetPath(player, variable, from != nullptr ? from : timeline, &name);
  if (clip == nullptr || !GetTargetPath(player, path, clip, '.', false) || path->Data() == nullptr) return false;
  path->AppendChar('.');
  path->AppendText(name != nullptr ? name : "");
  return path->Data() != nullptr;
}

void GetFocus(NativeCall* call) {
  Player& player = *call->player;
  call->result = ScriptValue::Null();
  if (player.input.textFocus != nullptr) {
    StringBuffer path;
    int version = 0;
    if (FocusedFieldPath(player, &path, &version)) call->result.SetStringForVersion(player, path.Data(), version);
    return;
  }
  DisplayObject* focus = player.input.navigationFocus.object;
  if (focus == nullptr || !player.input.focusRectShown) return;
  DisplayObject* clip = focus->parent;
  while (clip != nullptr && !IsMovieClipKind(clip->kind())) clip = clip->parent;
  if (clip == nullptr || clip->timeline == nullptr) return;
  StringBuffer path;
  if (!GetTargetPath(player, &path, clip->timeline, '.', false) || path.Data() == nullptr) return;
  call->result.SetStringForVersion(player, path.Data(), player.GetCurrentVersion());
}

// The object a path names that may take the focus, by the rules of the
// named clip's movie version; null when none qualifies.
DisplayObject* FocusableAt(Player& player, TimelineThread* from, const char* path) {
  TimelineThread* clip = FindTargetClip(player, from, path, 1);
  DisplayObject* object = clip != nullptr ? clip->displayObject : nullptr;
  if (object == nullptr) return nullptr;
  const int kind = object->kind();
  if (kind == kCharTextField) return object;
  if (object->GetMovieVersion() >= 6) {
    if (kind == kCharButton) return object;
    if (IsMovieClipKind(kind) && (object->HasButtonHandlers() || object->GetScriptFlag("focusEnabled", false))) {
      return object;
    }
    return nullptr;
  }
  return FindFirstButton(object);
}

// The first field bound to the variable a path names from the clip, or null.
DisplayObject* FieldOfVariablePath(Player& player, TimelineThread* from, const char* path) {
  char* absolute = GetAbsoluteVariablePath(player, from, path);
  BoundTextField* bound = absolute != nullptr ? player.textBindings.First(absolute) : nullptr;
  MemFree(absolute);
  auto* field = dynamic_cast<EditText*>(bound);
  return field != nullptr ? field->displayObject : nullptr;
}

void SetFocus(NativeCall* call) {
  Player& player = *call->player;
  call->result.SetBool(false);
  if (call->argc != 1) return;
  if (call->argv[0].IsNull() || call->argv[0].IsUndefined()) {
    player.SetFocusWithRect(nullptr);
    call->result.SetBool(true);
    return;
  }
  char* path = ValueToCString(player, call->argv[0]);
  if (path == nullptr) return;
  // A path that names no clip names a variable: its text field takes the focus.
  DisplayObject* object = nullptr;
  if (FindTargetClip(player, call->target, path, 1) != nullptr) {
    object = FocusableAt(player, call->target, path);
  } else {
    object = FieldOfVariablePath(player, call->target, path);
  }
  MemFree(path);
  if (object == nullptr) return;
  player.SetFocusWithRect(object);
  const bool focused = player.HasFocus();
  call->result.SetBool(focused);
  if (focused && (player.input.keyDownDispatch & 1) != 0) player.input.keyDownDispatch |= 2;
}

}  // namespace

DisplayObject* FindFirstButton(DisplayObject* root) {
  DisplayObject* o = root;
  while (o != nullptr) {
    if (o->kind() == kCharButton) return o;
    if (o->firstChild != nullptr) {
      o = o->firstChild;
      continue;
    }
    // Up to the next sibling of this object or of an ancestor below root.
    while (o != root && o->next == nullptr) o = o->parent;
    if (o == root) return nullptr;
    o = o->next;
  }
  return nullptr;
}

void SelectionNatives(NativeCall* call) {
  Player& player = *call->player;
  const SelectionRange range = ReadSelection(player);
  switch (call->methodIndex) {
    case kGetBeginIndex: call->result.SetInt(player, range.begin); return;
    case kGetEndIndex: call->result.SetInt(player, range.end); return;
    case kGetCaretIndex: call->result.SetInt(player, range.caret); return;
    case kGetFocus: GetFocus(call); return;
    case kSetFocus: SetFocus(call); return;
    case kSetSelection:
      if (EditText* field = FocusedField(player); field != nullptr && call->argc == 2) {
        field->SetSelection(ValueToInt32(player, call->argv[0]), ValueToInt32(player, call->argv[1]), false);
        player.input.textFocus->Invalidate();
      }
      return;
    default: return;
  }
}

}  // namespace vxm
