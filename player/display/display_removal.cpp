// Removal with the unload rules, unload depths, depth swaps, the rebuild of
// a clip's children after a backward seek and the cancelling of a dead
// timeline's queued actions.
#include "core/memory/garbage_collector.h"
#include "player/movie/character.h"
#include "player/timeline/clip_events.h"
#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/display/display_walk.h"
#include "player/player_core.h"
#include "player/timeline/timeline_thread.h"

namespace vxm {

static bool IsSprite(const DisplayObject* o) {
  int k = o->kind();
  return k == kCharSprite || k == kCharLoadedMovie;
}

static TimelineThread* OwnTimeline(const DisplayObject* o) {
  return o->timeline != nullptr && o->timeline->displayObject == o ? o->timeline : nullptr;
}

static bool WaitsForUnload(DisplayObject* o) {
  TimelineThread* t = OwnTimeline(o);
  return t != nullptr && IsSprite(o) && t->HasClipEvent(kClipEventUnload);
}

bool DisplayList::HasPendingUnload(DisplayObject* object) const {
  // The whole subtree, however deep, without recursion.
  WalkStack<DisplayObject*> stack;
  DisplayObject** slot = stack.Push();
  if (slot == nullptr) return WaitsForUnload(object);
  *slot = object;
  while (!stack.empty()) {
    DisplayObject* o = stack.Top();
    stack.Pop();
    if (WaitsForUnload(o)) return true;
    for (DisplayObject* c = o->firstChild; c != nullptr; c = c->next) {
      if ((slot = stack.Push()) == nullptr) return false;
      *slot = c;
    }
  }
  return false;
}

namespace {

// One clip whose children are being unloaded: the child in hand (its own
// children first), the sibling after it, and what the clip found so far.
struct UnloadFrame {
  DisplayObject* object = nullptr;
  DisplayObject* child = nullptr;
  DisplayObject* following = nullptr;
  DisplayObject* firstRetained = nullptr;
  bool pending = false;
  bool childDone = false;  // the child's own children are unloaded
};

}  // namespace

bool DisplayList::UnloadChildren(DisplayObject* object) {
  // Once a clip has unload actions waiting, it and every later sibling clip
  // stay until those actions have run; other children go at once. Each
  // child's children are unloaded before it, however deep they nest: the
  // path is kept on a walk stack.
  WalkStack<UnloadFrame> path;
  auto open = [&](DisplayObject* o) {
    UnloadFrame* f = path.Push();
    if (f == nullptr) return false;
    f->object = o;
    f->child = o->firstChild;
    f->following = f->child != nullptr ? f->child->next : nullptr;
    return true;
  };
  if (!open(object)) return false;
  bool pending = false;
  while (!path.empty()) {
    UnloadFrame& f = path.Top();
    if (f.child == nullptr) {
      // All children seen: the clip's answer goes to its parent's child.
      f.object->SetRetainedChildren(f.firstRetained);
      pending = f.pending;
      path.Pop();
      if (!path.empty()) {
        path.Top().childDone = true;
        if (pending) path.Top().pending = true;
      }
      continue;
    }
    DisplayObject* child = f.child;
    if (!f.childDone) {
      if (open(child)) continue;
      f.childDone = true;  // no memory for the path: its children stay
    }
    TimelineThread* t = OwnTimeline(child);
    if (IsSprite(child) && t != nullptr && (t->flags & kTlUnloaded) == 0) {
      if (t->DispatchClipEvent(kClipEventUnload)) {
        f.pending = true;
        unloadsPending = true;
      }
      t->flags |= kTlUnloaded;
    }
    if (f.pending && IsSprite(child)) {
      if (f.firstRetained == nullptr) f.firstRetained = child;
    } else {
      Unlink(child);
      DestroyObject(child);
    }
    f.child = f.following;
    f.following = f.child != nullptr ? f.child->next : nullptr;
    f.childDone = false;
  }
  return pending;
}

bool DisplayList::RemoveObject(DisplayObject* object) {
  if (object == nullptr || object->parent == nullptr) return false;
  TimelineThread* t = OwnTimeline(object);
  if (IsSprite(object) && t != nullptr && !removingWithoutUnload) {
    if (t->flags & kTlUnloaded) return false;
    UnloadChildren(object);
    t->DispatchClipEvent(kClipEventUnload);
    t->flags |= kTlUnloaded;
    bool pending = HasPendingUnload(object);
    queues[kQueueFrame]->CancelForTarget(t, pending);
    queues[kQueueLoading]->CancelForTarget(t, pending);
    if (pending) {
      DisplayObject* parent = object->parent;
      Unlink(object);
      MoveToUnloadDepth(parent, object);
      unloadsPending = true;
      return false;
    }
  }
  needsUpdate = true;
  object->PropagateDirty();
  if (object->parent != nullptr) object->parent->flags |= kObjDescendantDirty;
  if (trackedObject == object) trackedObject = nullptr;
  Unlink(object);
  DestroyObject(object);
  return true;
}

DisplayObject* DisplayList::RemoveAtDepth(DisplayObject* parent, int32_t depth) {
  DisplayObject* object = ChildAtDepth(parent, depth);
  if (object == nullptr || (object->flags & kObjBusy)) return nullptr;
  object->flags |= kObjBusy;
  if (RemoveObject(object)) return object;  // a truth value only: the object is gone
  object->flags &= ~kObjBusy;
  return nullptr;
}

void DisplayList::MoveToUnloadDepth(DisplayObject* parent, DisplayObject* object) {
  object->depth = ~object->depth;
  LinkInFront(parent, object, object->depth);
}

void DisplayList::RemoveUnloadedClips() {
  if (!unloadsPending) return;
  removingWithoutUnload = true;
  for (int32_t i = 0; i < timelines.Count();) {
    auto* t = static_cast<TimelineThread*>(timelines.At(i));
    DisplayObject* o = t->displayObject;
    bool removed = false;
    if ((t->flags & kTlUnloaded) && o != nullptr && o->parent != nullptr &&
        ChildAtDepth(o->parent, o->depth) == o && (o->flags & kObjBusy) == 0) {
      o->flags |= kObjBusy;
      removed = RemoveObject(o);
      if (!removed) o->flags &= ~kObjBusy;
    }
    // A removal takes timelines out of the list; start over after one.
    i = removed ? 0 : i + 1;
  }
  removingWithoutUnload = false;
  unloadsPending = false;
}

static void SetOwnDepth(DisplayObject* o) {
  TimelineThread* t = OwnTimeline(o);
  if (t != nullptr) t->depth = o->depth;
}

void DisplayList::SwapDepths(DisplayObject* parentA, int32_t depthA, DisplayObject* parentB, int32_t depthB) {
  if (parentA == nullptr || parentB == nullptr || depthA == depthB) return;
  DisplayObject* a = ChildAtDepth(parentA, depthA);
  if (a == nullptr) return;
  DisplayObject* b = ChildAtDepth(parentB, depthB);
  if (b != nullptr) {
    a->Invalidate();
    b->Invalidate();
    a->flags |= kObjMovedByScript | kObjPlacementChanged;
    b->flags |= kObjMovedByScript | kObjPlacementChanged;
    DisplayObject* pa = a->parent;
    DisplayObject* pb = b->parent;
    Unlink(a);
    Unlink(b);
    a->depth = depthB;
    b->depth = depthA;
    LinkInFront(pb, a, depthB);
    LinkInFront(pa, b, depthA);
    SetOwnDepth(a);
    SetOwnDepth(b);
  } else {
    a->Invalidate();
    a->flags |= kObjMovedByScript | kObjPlacementChanged;
    Unlink(a);
    a->depth = depthB;
    SetOwnDepth(a);
    LinkInFront(parentB, a, depthB);
  }
}

void DisplayList::BeginRebuild(DisplayObject* parent) {
  rebuildParent = parent;
  savedChildren = parent->firstChild;
  GcStore(parent, &parent->firstChild, static_cast<DisplayObject*>(nullptr));
  textFieldInRebuild = false;
}

static bool PlacementEquals(const DisplayObject* a, const DisplayObject* b) {
  const SMatrix& m = a->matrix;
  const SMatrix& n = b->matrix;
  return m.a == n.a && m.b == n.b && m.c == n.c && m.d == n.d && m.tx == n.tx && m.ty == n.ty &&
         m.mode == n.mode && a->extras().colorTransform.Equals(b->extras().colorTransform);
}

// The old object takes the new one's placement unless a script moved it.
static void TakePlacement(DisplayObject* old, const DisplayObject* fresh) {
  if ((old->flags & kObjMovedByScript) || PlacementEquals(old, fresh)) return;
  old->Invalidate();
  old->matrix = fresh->matrix;
  old->SetColorTransform(fresh->extras().colorTransform);
  old->DeriveScaleAndRotation();
}

void DisplayList::SurviveAs(DisplayObject* old, DisplayObject* fresh) {
  if (old->extras().blendMode != fresh->extras().blendMode) {
    old->SetBlendMode(fresh->extras().blendMode);
    old->Invalidate();
  }
  if (trackedObject == fresh) trackedObject = old;
  // The fresh object goes without unload rules; the old one takes its place.
  DisplayObject* parent = fresh->parent;
  DisplayObject* following = fresh->next;
  bool saved = removingWithoutUnload;
  removingWithoutUnload = true;
  Unlink(fresh);
  DestroyObject(fresh);
  removingWithoutUnload = saved;
  DisplayObject* before = nullptr;
  for (DisplayObject* o = parent->firstChild; o != nullptr && o != following; o = o->next) before = o;
  GcStore(old, &old->parent, parent);
  GcStore(old, &old->next, following);
  if (before == nullptr) {
    GcStore(parent, &parent->firstChild, old);
  } else {
    GcStore(before, &before->next, old);
  }
}

void DisplayList::EndRebuild() {
  DisplayObject* parent = rebuildParent;
  if (parent == nullptr) return;
  DisplayObject* old = savedChildren;
  savedChildren = nullptr;
  DisplayObject* fresh = parent->firstChild;
  // `old` is a detached chain: its objects are taken off it one by one.
  while (old != nullptr) {
    DisplayObject* o = old;
    if (fresh != nullptr && o->depth > fresh->depth) {
      ConstructObject(fresh);
      fresh = fresh->next;
      continue;
    }
    old = o->next;
    o->next = nullptr;
    if (fresh != nullptr && o->depth == fresh->depth) {
      DisplayObject* n = fresh;
      fresh = n->next;
      bool sameFlags = (o->flags & kObjCreatedByScript) == (n->flags & kObjCreatedByScript);
      bool sameRatio = o->extras().ratio == n->extras().ratio;
      bool sameClipDepth = o->extras().clipDepth == n->extras().clipDepth;
      bool keepOld = false;
      if (o->character == n->character && sameRatio && sameFlags && sameClipDepth) {
        int k = o->kind();
        bool movable = k == kCharSprite ||
                       (o->GetMovieVersion() >= 6 && (k == kCharButton || k == kCharTextField || k == kCharVideo));
        if (PlacementEquals(o, n) || (movable && (o->flags & kObjMovedByScript) == 0)) {
          TakePlacement(o, n);
          keepOld = true;
        } else if (movable) {
          keepOld = true;  // moved by script: keeps its own placement
        }
      } else if (sameRatio && sameFlags && IsSprite(o) && IsSprite(n)) {
        TakePlacement(o, n);
        keepOld = true;
      }
      if (keepOld) {
        SurviveAs(o, n);
      } else {
        ConstructObject(n);
        // Normal removal: the old object is not in the list; give it a parent link for the rules.
        GcStore(o, &o->parent, parent);
        LinkInFront(parent, o, o->depth);
        if (!RemoveObject(o)) {
          // Retained for unloading: it moved to its unload depth already.
        }
      }
      continue;
    }
    // No new object at this depth.
    if (o->depth >= 0 && o->depth < kTimelineDepthLimit) {
      LinkInFront(parent, o, o->depth);
      RemoveObject(o);
    } else {
      LinkInFront(parent, o, o->depth);
    }
  }
  for (; fresh != nullptr; fresh = fresh->next) ConstructObject(fresh);
  rebuildParent = nullptr;
  textFieldInRebuild = false;
}

void DisplayList::CancelActionsFor(TimelineThread* timeline) {
  static constexpr int kOrder[] = {kQueueFrame, kQueueLoading, kQueueInitialize, kQueueConstruct};
  for (int q : kOrder) {
    if (queues[q] != nullptr) queues[q]->CancelForTarget(timeline, false);
  }
  for (ScriptContext* c = contextTop; c != nullptr; c = c->previous) c->ForgetTimeline(timeline);
  ForgetTimeline(timeline);
}

}  // namespace vxm
