// Table 600 (Selection): the selection indices of the focused text field,
// the focus as a target path, and moving the focus by path.
#include "builtins/core/native_dispatchers.h"
#include "builtins/core/selection_focus.h"
#include "core/conversions.h"
#include "core/interpreter/clip_properties.h"
#include "core/interpreter/native_call.h"
#include "core/interpreter/target_paths.h"
#include "core/mem_alloc.h"
#include "core/string_buffer.h"
#include "player/character.h"
#include "player/display_object.h"
#include "player/player.h"
#include "player/timeline_thread.h"

namespace vxm {

namespace {

enum SelectionMethod {
  kGetBeginIndex = 0, kGetEndIndex = 1, kGetCaretIndex = 2, kGetFocus = 3, kSetFocus = 4, kSetSelection = 5,
};

bool IsMovieClipKind(int kind) { return kind == kCharSprite || kind == kCharLoadedMovie; }

// Selection indices of the focused field: -1 each without one. Text fields
// keep no selection record yet, so a focused field reads as none too.
struct SelectionRange {
  int32_t begin = -1, end = -1, caret = -1;
};

SelectionRange ReadSelection(Player& player) {
  (void)player;
  return SelectionRange{};
}

void GetFocus(NativeCall* call) {
  Player& player = *call->player;
  call->result.SetNull();
  if (player.input.textFocus != nullptr) return;  // text fields have no focus path yet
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
  // A path that names no clip would name a text field's variable; fields
  // cannot be found through their bindings yet.
  DisplayObject* object = FocusableAt(player, call->target, path);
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
    case kSetSelection: return;  // needs a focused field's selection
    default: return;
  }
}

}  // namespace vxm
