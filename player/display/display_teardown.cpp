// Teardown of a display object: what it owns outside the collected heap is
// released and its mask partner let go. Safe to run more than once: every
// pointer is cleared as its resource goes. Also a few small tree queries.
#include "core/memory/garbage_collector.h"
#include "core/memory/mem_alloc.h"
#include "player/movie/character.h"
#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/input/edit_text_hooks.h"
#include "player/movie/sprite.h"
#include "player/display/static_text_selection.h"
#include "player/timeline/timeline_thread.h"
#include "render/display/cached_bitmap.h"

namespace vxm {

void DisplayObject::Destroy() {
  // The partner is alive (its extras keep this object reachable): it stops
  // being a mask, or stops being masked, and is drawn again as it is.
  if (DisplayObject* partner = extras_->maskPartner) {
    if (partner->extras_->maskPartner == this) partner->SetExtrasLink(nullptr);
    partner->flags &= ~kObjScriptMask;
    if (partner->displayList != nullptr) partner->Invalidate();
    SetExtrasLink(nullptr);
  }
  flags &= ~kObjScriptMask;
  ReleaseOwned();
}

// No collected allocation here: this also runs from the collector's
// finalization of an object that was never removed.
void DisplayObject::ReleaseOwned() {
  FreeRenderData();
  ReleaseVideo();
  if (DrawingCommands* commands = GetDrawingCommands()) {
    extras_->drawingCommands = nullptr;  // a private record: a shared one holds no commands
    delete commands;
  }
  if (character != nullptr) {
    Character* c = character;
    character = nullptr;
    if ((c->flags & kCharOwnedByObject) != 0) c->freePending = true;
    c->DropUser();
  }
  name = ScriptValue::Undefined();
  if (HasPrivateExtras()) {
    DisplayExtras* e = extras_;
    DetachEditTextObject(e->editText);
    e->editText = nullptr;
    extras_ = const_cast<DisplayExtras*>(SharedDefaultExtras());
    delete e->cacheSurface;
    e->cacheSurface = nullptr;
    StaticTextSelection::Free(static_cast<StaticTextSelection*>(e->staticTextSelection));
    e->staticTextSelection = nullptr;
    FreeTextRenderSettings(e->textRenderSettings);
    e->textRenderSettings = nullptr;
    MemFree(e->dropTargetPath);
    e->dropTargetPath = nullptr;
    GarbageCollector::Of(e)->Free(e);
  }
}

void DisplayObject::ResetTabIndex() { SetTabIndex(-1); }

DisplayList* DisplayObject::GetDisplayList() const { return displayList; }

PlayerCore* DisplayObject::GetPlayer() const {
  if (character != nullptr && character->movie != nullptr) return character->movie->player;
  return displayList != nullptr ? displayList->player : nullptr;
}

bool DisplayObject::IsDescendantOf(const DisplayObject* ancestor) const {
  if (ancestor == nullptr) return false;
  for (const DisplayObject* o = this; o != nullptr; o = o->parent) {
    if (o == ancestor) return true;
  }
  return false;
}

}  // namespace vxm
