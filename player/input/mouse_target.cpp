// Hit tests over the drawn render data: a shape's own content, the winding
// of masks, the content of clips that act as buttons, and the search for the
// topmost mouse target (buttons by their hit-state records, clips with button
// handlers by their content).
#include "core/script/conversions.h"
#include "core/script/member_lookup.h"
#include "core/script/script_object.h"
#include "core/script/security_scope.h"
#include "player/movie/button_records.h"
#include "player/movie/character.h"
#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/display/display_walk.h"
#include "player/player_core.h"
#include "player/display/render_state.h"
#include "player/display/scale9_mapper.h"
#include "player/movie/sprite.h"
#include "player/input/text_field_input.h"
#include "player/timeline/timeline_thread.h"
#include "render/display/curve.h"
#include "render/display/display_surface.h"
#include "render/raster/raster_edge.h"

namespace vxm {
namespace {

constexpr uint32_t kButtonEventMask = 0x3FC00;

// The state of `o` under its parent's state: matrix and colour transform applied.
void LocalState(const DisplayObject* o, const RenderState& parent, RenderState* out) {
  SMatrix own = o->matrix, outer = parent.matrix;
  SMatrix::Concat(&own, &outer, &out->matrix);
  o->ScrollMatrix(&out->matrix);
  out->colorTransform = parent.colorTransform;
  out->colorTransform.Concat(o->extras().colorTransform);
}

// A script-masked object (not itself a mask) is reachable only where its mask is hit.
bool PassesScriptMask(const DisplayObject* o, const SPoint& point) {
  DisplayObject* mask = o->extras().maskPartner;
  if (mask == nullptr || (o->flags & kObjScriptMask) != 0) return true;
  RenderState maskState;
  mask->GetGlobalMatrix(&maskState, false);
  // The mask's global state already holds its own matrix: test it from its parent's.
  RenderState parentState;
  if (mask->parent != nullptr) {
    mask->parent->GetGlobalMatrix(&parentState, false);
  } else {
    parentState.matrix = mask->displayList != nullptr ? mask->displayList->stageMatrix : SMatrix();
  }
  return mask->HitTestMask(parentState, nullptr, point, true, nullptr) != nullptr;
}

// The walks below descend clips as deep as scripts nest them, so they keep
// their path on a WalkStack instead of the machine stack (a path that runs
// out of memory goes no deeper). A frame
// holds the state an object's children see and the next child to visit.
struct WalkFrame {
  DisplayObject* object = nullptr;
  SMatrix matrix;
  SColorTransform colorTransform;
  DisplayObject* cursor = nullptr;
  DisplayObject* found = nullptr;  // the mouse-target walk's finding below the object
  bool maskMode = false;
  bool maskPass = false;  // the content walk's pass over the timeline mask children
};

WalkFrame FrameFor(DisplayObject* o, const RenderState& local) {
  WalkFrame f;
  f.object = o;
  f.matrix = local.matrix;
  f.colorTransform = local.colorTransform;
  f.cursor = o->firstChild;
  return f;
}

// The state the frame's children are drawn under.
RenderState ChildState(const WalkFrame& f) {
  RenderState s;
  s.matrix = f.matrix;
  s.colorTransform = f.colorTransform;
  return s;
}

// The next child of the frame in depth order; a timeline mask child on the
// way decides, through its mask test, which sibling comes next (its masked
// siblings are skipped where the point lies outside it). Null at the end.
DisplayObject* NextReachableChild(WalkFrame& f, const SPoint& point) {
  const RenderState childState = ChildState(f);
  DisplayObject* c = f.cursor;
  while (c != nullptr && c->extras().clipDepth != 0) c = c->HitTestMask(childState, nullptr, point, false, nullptr);
  f.cursor = c != nullptr ? c->next : nullptr;
  return c;
}

// The content walk's second pass: the next timeline mask child of the frame,
// its masked siblings passed over. Null at the end.
DisplayObject* NextMaskChild(WalkFrame& f) {
  DisplayObject* c = f.cursor;
  while (c != nullptr && c->extras().clipDepth == 0) c = c->next;
  if (c == nullptr) {
    f.cursor = nullptr;
    return nullptr;
  }
  const int32_t limit = c->extras().clipDepth;
  DisplayObject* s = c->next;
  while (s != nullptr && s->depth <= limit) s = s->next;
  f.cursor = s;
  return c;
}

// Adds the winding of the object's own edges at the point.
void AddOwnWinding(const DisplayObject* o, const SPoint& point, int32_t* accumulator) {
  for (RasterEdge* e = o->edgeList; e != nullptr; e = e->next) {
    if (point.y < e->y0 || point.y >= e->y1) continue;
    if (e->fill0 == nullptr || e->fill1 != nullptr) continue;
    Curve c = Curve::Make({e->x0, e->y0}, {e->cx, e->cy}, {e->x1, e->y1});
    if ((Curve::CrossingCount(c, point) & 1) == 0) continue;
    *accumulator += e->direction;
  }
}

bool IsClipKind(int kind) { return kind == kCharSprite || kind == kCharLoadedMovie; }

// The display object of the clip a clip's "hitArea" property names, or null.
DisplayObject* HitAreaOf(const DisplayObject* o) {
  TimelineThread* t = o->timeline;
  if (t == nullptr || t->displayObject != o || t->scriptObject == nullptr || o->displayList == nullptr ||
      o->displayList->player == nullptr)
    return nullptr;
  ScriptRuntime& rt = *o->displayList->player;
  ScriptValue value = ScriptValue::Undefined();
  if (GetMemberByCName(rt, t->scriptObject, "hitArea", &value, 0, nullptr) == 0) return nullptr;
  auto* clip = static_cast<TimelineThread*>(value.LookThrough().GetDisplayObject(rt));
  DisplayObject* area = clip != nullptr ? clip->displayObject : nullptr;
  return area != o ? area : nullptr;
}

}  // namespace

bool DisplayObject::HitTestShape(const RenderState& state, const Scale9Mapper* mapper, const SPoint& point,
                                 bool buttonMode) {
  if (buttonMode) return HasButtonHandlers() && HitTestMask(state, mapper, point, true, nullptr) != nullptr;
  return PointInOwnContent(state, point, mapper);
}

DisplayObject* DisplayObject::HitTestMask(const RenderState& state, const Scale9Mapper* mapper, const SPoint& point,
                                          bool returnSelf, int32_t* winding) {
  RenderState local;
  LocalState(this, state, &local);
  BuildRenderData(local, nullptr, returnSelf);
  int32_t ownWinding = 0;
  int32_t* accumulator = winding;
  bool shapeOnly = false;
  if (accumulator == nullptr) {
    accumulator = &ownWinding;
    if (GetMovieVersion() <= 5) {
      shapeOnly = true;
      ownWinding = PointInOwnContent(local, point, mapper) ? 1 : 0;
    }
  }
  if (!shapeOnly) {
    AddOwnWinding(this, point, accumulator);
    // Every descendant adds its own edges, each drawn under its parent's state.
    WalkStack<WalkFrame> path;
    if (WalkFrame* f = path.Push()) *f = FrameFor(this, local);
    while (!path.empty()) {
      DisplayObject* c = path.Top().cursor;
      if (c == nullptr) {
        path.Pop();
        continue;
      }
      path.Top().cursor = c->next;
      RenderState childLocal;
      LocalState(c, ChildState(path.Top()), &childLocal);
      c->BuildRenderData(childLocal, nullptr, returnSelf);
      AddOwnWinding(c, point, accumulator);
      if (WalkFrame* f = path.Push()) *f = FrameFor(c, childLocal);
    }
  }
  if (returnSelf) return *accumulator != 0 ? this : nullptr;
  if (*accumulator != 0) return next;
  const int32_t limit = extras().clipDepth;
  DisplayObject* s = next;
  while (s != nullptr && s->depth <= limit) s = s->next;
  return s;
}

void DisplayObject::HitTestContent(DisplayObject** out, const RenderState& state, const SPoint& point,
                                   bool forceVisible, bool maskMode) {
  WalkStack<WalkFrame> path;
  // Tests the object's own content and goes on with its children (only the
  // first object may be a script mask tested as one).
  auto enter = [&](DisplayObject* o, const RenderState& parentState, bool asMask) {
    if (!forceVisible && (o->flags & kObjVisible) == 0) return;
    if (!asMask && (o->flags & kObjScriptMask) != 0) return;
    if (!PassesScriptMask(o, point)) return;
    RenderState local;
    LocalState(o, parentState, &local);
    if (!o->InsideScrollRect(local.matrix, point)) return;  // scrolled out of sight
    const SRect saved = o->bounds;
    o->GetTransformedContentBounds(local.matrix, &o->bounds);
    if (o->HitTestShape(local, nullptr, point, false)) *out = o;
    o->bounds = saved;
    if (WalkFrame* f = path.Push()) *f = FrameFor(o, local);
  };
  enter(this, state, maskMode);
  // The children in depth order, then each timeline mask child in mask mode.
  while (!path.empty()) {
    WalkFrame& top = path.Top();
    DisplayObject* c = top.maskPass ? NextMaskChild(top) : NextReachableChild(top, point);
    if (c == nullptr) {
      if (!top.maskPass) {
        top.maskPass = true;
        top.cursor = top.object->firstChild;
      } else {
        path.Pop();
      }
      continue;
    }
    enter(c, ChildState(top), top.maskPass);
  }
}

void DisplayObject::ForEachHitStateObject(bool visible, const HitStateVisit& visit) {
  if (character == nullptr || character->movie == nullptr || displayList == nullptr) return;
  Sprite* movie = character->movie;
  ForEachButtonRecord(character, [&](const ButtonRecordEntry& record) {
    if ((record.states & kButtonStateHit) == 0) return true;
    Character* shown = movie->FindCharacter(record.characterId);
    if (shown == nullptr) return true;
    DisplayObject* temp = NewDisplayObject(displayList->gc);
    if (temp == nullptr) return false;
    temp->displayList = displayList;
    temp->timeline = timeline;
    temp->depth = depth + record.depth;
    temp->matrix = record.matrix;
    if (visible) temp->flags |= kObjVisible;
    temp->SetCharacter(shown);
    bool more = visit(temp, shown, record.matrix);
    temp->FreeRenderData();
    delete temp;
    return more;
  });
}

bool DisplayObject::HitTestButtonRecords(const RenderState& local, const SPoint& point) {
  bool hit = false;
  ForEachHitStateObject(true, [&](DisplayObject* temp, const Character*, const SMatrix&) {
    RenderState tempState;
    LocalState(temp, local, &tempState);
    temp->GetTransformedContentBounds(tempState.matrix, &temp->bounds);
    hit = temp->HitTestShape(tempState, nullptr, point, false);
    return !hit;
  });
  return hit;
}

void DisplayObject::FindMouseTarget(const SPoint& point, DisplayObject** out, const RenderState& state,
                                    bool maskMode) {
  WalkStack<WalkFrame> path;
  // What the object at path index i finds goes to its parent's frame (the
  // first object's to *out); a later finding replaces an earlier one.
  auto report = [&](size_t index, DisplayObject* hit) {
    if (index == 0) {
      *out = hit;
    } else {
      path.At(index - 1).found = hit;
    }
  };
  // The tests that end at the object itself, then a frame for its children.
  auto enter = [&](DisplayObject* o, const RenderState& parentState, bool inMask) {
    const size_t index = path.count();
    if ((o->flags & kObjVisible) == 0) return;
    if (!inMask && (o->flags & kObjScriptMask) != 0) return;
    if (!PassesScriptMask(o, point)) return;
    RenderState local;
    LocalState(o, parentState, &local);
    if (!o->InsideScrollRect(local.matrix, point)) return;  // scrolled out of sight
    // A selectable text field is the target anywhere inside its bounds, a
    // field that is not selectable only over a link.
    if (void* field = TextFieldOf(o); field != nullptr && !inMask) {
      if (TextFieldSelectable(field)) {
        SMatrix inverse;
        SMatrix::Invert(local.matrix, &inverse, o->Version8Rules());
        SPoint own;
        SMatrix::TransformPoint(inverse, point, &own);
        if (SRect::ContainsPoint(o->GetOwnBounds(true), own)) report(index, o);
      } else if (o->displayList != nullptr && o->displayList->stage != nullptr) {
        SPoint device = point;
        o->displayList->stage->raster.UnscalePoint(&device);
        if (TextFieldLinkAt(field, device.x, device.y, nullptr) != nullptr) report(index, o);
      }
      return;
    }
    if (!inMask && o->HasButtonHandlers()) {
      DisplayObject* hit = nullptr;
      if (DisplayObject* area = HitAreaOf(o)) {
        // The hit area stands in for the clip's content, visible or not,
        // under its own state from the stage down.
        RenderState areaState;
        SPoint areaPoint = point;
        if (area->GetConcatenatedState(&areaState, &areaPoint))
          area->HitTestContent(&hit, areaState, areaPoint, true, false);
      } else {
        o->HitTestContent(&hit, parentState, point, false, false);
      }
      if (hit != nullptr) report(index, o);
      return;
    }
    if (o->kind() == kCharButton && o->HitTestButtonRecords(local, point)) report(index, o);
    if (WalkFrame* f = path.Push()) {
      *f = FrameFor(o, local);
      f->maskMode = inMask;
    }
  };
  enter(this, state, maskMode);
  while (!path.empty()) {
    DisplayObject* c = NextReachableChild(path.Top(), point);
    if (c != nullptr) {
      enter(c, ChildState(path.Top()), path.Top().maskMode);
      continue;
    }
    const size_t index = path.count() - 1;
    DisplayObject* o = path.Top().object;
    DisplayObject* found = path.Top().found;
    if (path.Top().maskMode && IsClipKind(o->kind()) && (found == nullptr || IsClipKind(found->kind()))) {
      DisplayObject* whole = nullptr;
      o->HitTestContent(&whole, index == 0 ? state : ChildState(path.At(index - 1)), point, true, true);
      if (whole != nullptr) found = o;
    }
    path.Pop();
    if (found != nullptr) report(index, found);
  }
}

bool DisplayObject::HasButtonHandlers() const {
  if (!IsClipKind(kind()) || timeline == nullptr) return false;
  if (timeline->HasClipEvent(kButtonEventMask)) return true;
  // Handler methods (onPress and the like) of the clip's script object.
  ScriptObject* object = timeline->displayObject == this ? timeline->scriptObject : nullptr;
  if (object == nullptr || displayList == nullptr || displayList->player == nullptr) return false;
  return (object->GetHandlerMask(*displayList->player) & kButtonEventMask) != 0;
}

bool DisplayObject::GetScriptFlag(const char* name, bool fallback) const {
  if (timeline == nullptr || timeline->displayObject != this || timeline->scriptObject == nullptr ||
      displayList == nullptr || displayList->player == nullptr)
    return fallback;
  ScriptRuntime& rt = *displayList->player;
  // Read as the object's own movie would read it.
  Sprite* movie = character != nullptr ? character->movie : nullptr;
  SecurityScope scope(rt, movie != nullptr && movie->scriptObject != nullptr ? movie->scriptObject->GetSecurityOwner()
                                                                             : nullptr);
  ScriptValue value = ScriptValue::Undefined();
  if (GetMemberByCName(rt, timeline->scriptObject, name, &value, 0, nullptr) == 0 || value.IsUndefined())
    return fallback;
  return ToBoolean(rt, value);
}

bool DisplayObject::GetTrackAsMenu() const {
  const bool fallback = kind() == kCharButton && character->buttonMenu != 0;
  return GetScriptFlag("trackAsMenu", fallback);
}

DisplayObject* DisplayList::MouseTargetAtPoint(SPoint devicePoint) {
  if (root == nullptr || stage == nullptr) return nullptr;
  FlushPendingUpdates();
  stage->raster.ScalePoint(&devicePoint);
  RenderState state;
  state.matrix = stageMatrix;
  state.colorTransform = stageColorTransform;
  DisplayObject* target = nullptr;
  // The root's own matrix is the identity; its children are searched under the stage state.
  root->FindMouseTarget(devicePoint, &target, state, false);
  return target;
}

}  // namespace vxm
