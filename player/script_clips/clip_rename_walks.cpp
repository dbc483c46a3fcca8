// What a rename of a clip undoes below it: text-variable cells of the
// clips' variables and their kept target paths, which name the old path.
#include "player/script_clips/clip_properties.h"
#include "core/script/name_map.h"
#include "core/script/prop_entry.h"
#include "core/script/script_object.h"
#include "player/display/display_object.h"
#include "player/display/display_walk.h"
#include "player/player_core.h"
#include "player/timeline/timeline_thread.h"

namespace vxm {

namespace {

// The clip's variables keep their values as plain values; their cell names
// leave the player's map of bound variables.
void DropBindings(PlayerCore& player, TimelineThread* clip) {
  ScriptObject* object = clip->scriptObject;
  if (object == nullptr) return;
  NameMap* cells = player.variableCells();
  PropIterator it;
  it.Init(object, false);
  while (PropEntry* entry = it.Next()) {
    if (!entry->value.IsCell()) continue;
    const ScriptValue cellName = entry->value.GetCellName();
    const ScriptValue plain = entry->value.LookThrough();
    entry->value.AssignField(player.collector(), object->entries(), plain);
    if (cells != nullptr && cellName.IsName()) cells->Remove(cellName.String(), player.caseSensitive());
  }
}

void DropOne(PlayerCore& player, DisplayObject* object) {
  TimelineThread* clip = object->timeline;
  if (clip == nullptr) return;
  DropBindings(player, clip);
  DropCachedTargetPaths(clip);
}

}  // namespace

void DropClipPathsAndBindings(PlayerCore& player, DisplayObject* object) {
  if (object == nullptr) return;
  // Depth first: the children in sibling order, then the object itself.
  struct Entry {
    DisplayObject* object;
    bool childrenDone;
  };
  WalkStack<Entry> stack;
  Entry* first = stack.Push();
  if (first == nullptr) return;
  *first = {object, false};
  while (!stack.empty()) {
    Entry& top = stack.Top();
    if (top.childrenDone) {
      DisplayObject* done = top.object;
      stack.Pop();
      DropOne(player, done);
      continue;
    }
    top.childrenDone = true;
    DisplayObject* parent = top.object;
    int children = 0;
    for (DisplayObject* c = parent->firstChild; c != nullptr; c = c->next) ++children;
    // Pushed in reverse so that the first child is treated first.
    const size_t base = stack.count();
    for (int i = 0; i < children; ++i) {
      if (stack.Push() == nullptr) return;
    }
    size_t i = base + children;
    for (DisplayObject* c = parent->firstChild; c != nullptr; c = c->next) stack.At(--i) = {c, false};
  }
}

}  // namespace vxm
