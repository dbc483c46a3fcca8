// The display list's stage surface: binding the window's pixels,
// invalidation, background colour and the screen rectangles.
#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/player_core.h"
#include "player/display/render_state.h"
#include "render/display/display_surface.h"

namespace vxm {

// Pixels are bound before the invalidation, which reads stage->bounds, so the area marked is the
// one the surface has after binding.
void DisplayList::SetSurface(PixelSurface* pixels) {
  stage->BindPixels(pixels, true);
  InvalidateWholeSurface();
}

void DisplayList::InvalidateAll() {
  // Must come first, because InvalidateWholeSurface marks whatever stage->bounds holds at that
  // moment.
  stage->UpdateBounds();
  InvalidateWholeSurface();
  if (root != nullptr) root->Invalidate();
}

void DisplayList::InvalidateWholeSurface() { stage->InvalidateRect(stage->bounds, true); }

void DisplayList::InvalidateRect(const SRect& rect) { stage->InvalidateRect(rect, true); }

void DisplayList::SetBackgroundColor(uint32_t color, int priority) {
  // An equal priority loses too: after a colour set at 1, another call at 1 returns here and only
  // 2 or more gets through, until ResetBackgroundColor puts the priority back to 0.
  if (priority <= backgroundPriority) return;
  if (color != backgroundColor) InvalidateWholeSurface();
  backgroundColor = color;
  backgroundPriority = priority;
}

void DisplayList::ResetBackgroundColor() {
  if (backgroundPriority >= 2) return;
  backgroundColor = 0xFFFFFFFF;
  backgroundPriority = 0;
  InvalidateWholeSurface();
}

void DisplayList::AddScreenRect(const SRect& rect) { screen.Add(rect); }

int DisplayList::CollectScreenRects(SRect out[DirtyRects::kMax]) {
  FlushPendingUpdates();
  const int f = stage->raster.factor;
  // These join the rectangles already held in screen, so areas painted by earlier
  // RenderDirtyRegions calls are reported too until ClearScreenRects.
  for (int32_t i = 0; i < stage->dirtyCount; ++i) AddScreenRect(ScreenRects::ToDevice(stage->dirtyRects[i], f));
  DirtyRects::Normalize(&screen.count, screen.rects, screen.areas);
  for (int32_t i = 0; i < screen.count; ++i) out[i] = screen.rects[i];
  return screen.count;
}

void DisplayList::FlushPendingUpdates() {
  // Without a root the flag stays set, so the request waits for a later call that finds one.
  if (!needsUpdate || root == nullptr) return;
  RenderState state;
  state.matrix = stageMatrix;
  state.colorTransform = stageColorTransform;
  root->UpdateTree(state, 0);
  needsUpdate = false;
}

void DisplayList::RenderDirtyRegions() {
  FlushPendingUpdates();
  PixelSurface* pixels = stage->pixels;
  // Lock is tested last, so it is taken only when there is something to paint, and Unlock then
  // pairs with it.
  if (stage->dirtyCount > 0 && pixels != nullptr && pixels->Lock()) {
    DirtyRects::Normalize(&stage->dirtyCount, stage->dirtyRects, stage->dirtyAreas);
    const int f = stage->raster.factor;
    for (int32_t i = 0; i < stage->dirtyCount; ++i) {
      SRect device = ScreenRects::ToDevice(stage->dirtyRects[i], f);
      AddScreenRect(device);
      RenderRect(device);
    }
    pixels->Unlock();
  }
  stage->ClearDirty();
}

void DisplayList::SetStageView(const SRect& frameRect, const SRect& windowRect, int quality, uint32_t flags) {
  view.version8Rules = player == nullptr || player->Version8RulesApply();
  view.SetStageView(frameRect, windowRect, quality, flags);
  stageMatrix = view.view;
  if (view.rootChanged) {
    view.rootChanged = false;
    if (root != nullptr) root->Invalidate();
  }
}

void DisplayList::SetObjectView(DisplayObject* object, const SRect& area, const SRect& target, int shift) {
  if (object == nullptr) return;
  SMatrix parentToRoot;
  SMatrix::SetIdentity(&parentToRoot, object->Version8Rules());
  // The walk starts at the parent because the area is already in the parent's coordinates, and it
  // stops short of the root, whose own matrix is left out. For root > A > B > object it joins B's
  // matrix, then A's.
  for (DisplayObject* a = object->parent; a != nullptr && a->parent != nullptr; a = a->parent) {
    // Copies, since Concat writes its result into parentToRoot, which is also an input.
    SMatrix own = a->matrix, acc = parentToRoot;
    SMatrix::Concat(&acc, &own, &parentToRoot);
  }
  view.version8Rules = player == nullptr || player->Version8RulesApply();
  view.SetObjectView(area, parentToRoot, target, shift);
  stageMatrix = view.view;
  // The root is invalidated unconditionally below, so the change mark is used up here.
  view.rootChanged = false;
  if (root != nullptr) root->Invalidate();
  InvalidateWholeSurface();
}

}  // namespace vxm
