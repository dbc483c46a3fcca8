// Hit tests over the drawn render data: a shape's own content, the winding
// of masks, the content of clips that act as buttons, and the search for the
// topmost mouse target (buttons by their hit-state records, clips with button
// handlers by their content).
#include "core/script/conversions.h"
#include "core/script/member_lookup.h"
#include "core/script/script_object.h"
#include "player/movie/button_records.h"
#include "player/movie/character.h"
#include "player/display/display_list.h"
#include "player/display/display_object.h"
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

// Visits the children of `o` in depth order; a timeline mask child decides,
// through its mask test, which sibling comes next (its masked siblings are
// skipped where the point lies outside it).
template <typename Visit>
void ForEachReachableChild(DisplayObject* o, const RenderState& local, const SPoint& point, Visit visit) {
  RenderState childState;
  childState.matrix = local.matrix;
  childState.colorTransform = local.colorTransform;
  for (DisplayObject* c = o->firstChild; c != nullptr;) {
    if (c->extras().clipDepth != 0) {
      c = c->HitTestMask(childState, nullptr, point, false, nullptr);
      continue;
    }
    visit(c, childState);
    c = c->next;
  }
}

bool IsClipKind(int kind) { return kind == kCharSprite || kind == kCharLoadedMovie; }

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
    for (RasterEdge* e = edgeList; e != nullptr; e = e->next) {
      if (point.y < e->y0 || point.y >= e->y1) continue;
      if (e->fill0 == nullptr || e->fill1 != nullptr) continue;
      Curve c = Curve::Make({e->x0, e->y0}, {e->cx, e->cy}, {e->x1, e->y1});
      if ((Curve::CrossingCount(c, point) & 1) == 0) continue;
      *accumulator += e->direction;
    }
    RenderState childState;
    childState.matrix = local.matrix;
    childState.colorTransform = local.colorTransform;
    for (DisplayObject* c = firstChild; c != nullptr; c = c->next)
      c->HitTestMask(childState, nullptr, point, returnSelf, accumulator);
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
  if (!forceVisible && (flags & kObjVisible) == 0) return;
  if (!maskMode && (flags & kObjScriptMask) != 0) return;
  if (!PassesScriptMask(this, point)) return;
  RenderState local;
  LocalState(this, state, &local);
  const SRect saved = bounds;
  GetTransformedContentBounds(local.matrix, &bounds);
  if (HitTestShape(local, nullptr, point, false)) *out = this;
  bounds = saved;
  ForEachReachableChild(this, local, point, [&](DisplayObject* c, const RenderState& s) {
    c->HitTestContent(out, s, point, forceVisible, false);
  });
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
  if ((flags & kObjVisible) == 0) return;
  if (!maskMode && (flags & kObjScriptMask) != 0) return;
  if (!PassesScriptMask(this, point)) return;
  RenderState local;
  LocalState(this, state, &local);

  // A selectable text field is the target anywhere inside its bounds, a
  // field that is not selectable only over a link.
  if (void* field = TextFieldOf(this); field != nullptr && !maskMode) {
    if (TextFieldSelectable(field)) {
      SMatrix inverse;
      SMatrix::Invert(local.matrix, &inverse, Version8Rules());
      SPoint own;
      SMatrix::TransformPoint(inverse, point, &own);
      if (SRect::ContainsPoint(GetOwnBounds(true), own)) *out = this;
    } else if (displayList != nullptr && displayList->stage != nullptr) {
      SPoint device = point;
      displayList->stage->raster.UnscalePoint(&device);
      if (TextFieldLinkAt(field, device.x, device.y, nullptr) != nullptr) *out = this;
    }
    return;
  }

  const bool clipButton = !maskMode && HasButtonHandlers();
  if (clipButton) {
    DisplayObject* hit = nullptr;
    HitTestContent(&hit, state, point, false, false);
    if (hit != nullptr) *out = this;
    return;
  }
  if (kind() == kCharButton && HitTestButtonRecords(local, point)) *out = this;
  DisplayObject* found = nullptr;
  ForEachReachableChild(this, local, point, [&](DisplayObject* c, const RenderState& s) {
    c->FindMouseTarget(point, &found, s, maskMode);
  });
  if (maskMode && IsClipKind(kind()) && (found == nullptr || IsClipKind(found->kind()))) {
    DisplayObject* whole = nullptr;
    HitTestContent(&whole, state, point, true, true);
    if (whole != nullptr) found = this;
  }
  if (found != nullptr) *out = found;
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
