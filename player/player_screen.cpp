// Painting: the offscreen window surface, rendering the dirty stage into it
// and copying the dirty rectangles to the window.
#include "player/display/display_list.h"
#include "player/player.h"
#include "player/movie/sprite.h"
#include "render/display/display_surface.h"
#include "render/display/stage_view.h"
#include "render/pixels/pixel_surface.h"

namespace vxm {

namespace {

// The call into the stage render pass: brings the display tree up to date
// and renders the stage's merged dirty regions into the bound surface.
void RenderDirtyStage(DisplayList& list) {
  // Pending updates can add dirty regions, so they are flushed before the regions are rendered.
  list.FlushPendingUpdates();
  list.RenderDirtyRegions();
}

}  // namespace

int Player::EnsureOffscreenSurface(bool render) {
  if (CanUseOffscreenSurface() == 0) return 0;
  if (offscreen_ == nullptr) {
    SRect view;
    GetViewRect(&view);
    // An empty view isn't a failure, yet no surface exists: the result is 1 with offscreen_ still
    // null. RenderTo therefore tests the pointer as well as the result.
    if (view.IsEmpty() || view.Width() <= 0 || view.Height() <= 0) return 1;
    PlayerHost* host = GetHost();
    PixelSurface* surface =
        host != nullptr ? host->ConstructScreenSurface(view.xmin, view.ymin, static_cast<int>(view.Width()),
                                                       static_cast<int>(view.Height()))
                        : nullptr;
    if (surface == nullptr) return 0;
    if (surface->bits == nullptr) {
      delete surface;
      return 0;
    }
    offscreen_ = surface;
    displayList().SetSurface(offscreen_);
    RecalcView(0);
    // A fresh surface holds none of the stage yet, so the whole stage is marked dirty, not just
    // what changed last.
    displayList().InvalidateAll();
  }
  if (render) RenderDirtyStage(displayList());
  return OffscreenSurfaceReady() > 0 ? 1 : 0;
}

void Player::RenderTo(const SRect* rect) {
  PixelSurface* surface = EnsureOffscreenSurface(true) != 0 ? offscreen_ : nullptr;
  if (surface != nullptr && surface->Lock()) {
    SRect area{0, surface->width, 0, surface->height};
    // Clips to the surface; SRect runs xmin, xmax, ymin, ymax. On a 640 by 480 surface, {600, 700,
    // 10, 20} becomes {600, 640, 10, 20}, a 40 by 10 copy at (600, 10). The input is passed as a
    // copy because area is also the output.
    if (rect != nullptr) SRect::Intersect(SRect(area), *rect, &area);
    PlayerHost* host = GetHost();
    if (!area.IsEmpty() && area.xmax > area.xmin && area.ymax > area.ymin && host != nullptr) {
      host->BlitToWindow(surface, area.xmin, area.ymin, area.xmax - area.xmin, area.ymax - area.ymin);
    }
    surface->Unlock();
    return;
  }
  // Reached without a surface or when its lock fails. The colour is split from the low byte up:
  // 0x336699 passes 0x99, 0x66, 0x33.
  uint32_t c = displayList().backgroundColor;
  FillBackground(static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c >> 16));
}

int Player::UpdateScreen() {
  SRect rects[DirtyRects::kMax];
  int n = displayList().CollectScreenRects(rects);
  if (n == 0) return 0;
  for (int i = 0; i < n; ++i) RenderTo(&rects[i]);
  displayList().ClearScreenRects();
  return n;
}

// Draws nothing itself: the rectangles go to the host as invalid areas. They are dropped even when
// there is no host.
void Player::PaintDirtyNow() {
  SRect rects[DirtyRects::kMax];
  int n = displayList().CollectScreenRects(rects);
  PlayerHost* host = GetHost();
  for (int i = 0; i < n && host != nullptr; ++i) host->InvalidateDeviceRect(rects[i]);
  displayList().ClearScreenRects();
}

void Player::ResetSurfaces() {
  if (offscreen_ == nullptr) return;
  // The display list lets go of the surface before it is deleted, or it would keep a dangling
  // pointer.
  displayList().SetSurface(nullptr);
  delete offscreen_;
  offscreen_ = nullptr;
  displayList().InvalidateAll();
}

}  // namespace vxm
