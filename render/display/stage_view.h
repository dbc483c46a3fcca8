// StageView: the view matrix from stage twips to the stage surface's raster
// units, chosen from the frame, the window, the quality, the scale mode and
// the alignment, and the device matrix and scale derived from it.
#pragma once

#include <cstdint>

#include "core/base/geometry.h"
#include "core/base/matrix.h"
#include "render/display/display_surface.h"

namespace vxm {

enum StageScaleFlags : uint32_t {
  kScaleShowAll = 0,
  kScaleNoBorder = 1,
  kScaleExactFit = 2,
  kScaleNoScale = 3,
  kScaleModeMask = 15,
  kAlignLeft = 0x10,
  kAlignRight = 0x20,
  kAlignTop = 0x40,
  kAlignBottom = 0x80,
};

class StageView {
 public:
  explicit StageView(DisplaySurface* stage) : stage_(stage) {}

  // Fits frameRect (twips) into windowRect (device pixels) at factor
  // 1 << quality; true when the view changed (the stage is then invalidated
  // whole and rootChanged set).
  bool SetStageView(const SRect& frameRect, const SRect& windowRect, int quality, uint32_t flags);
  // Fits bounds (twips, in the parent's coordinates; parentToRoot maps them
  // to the stage) into targetRect at factor 1 << shift, the top-left corner
  // at the origin.
  bool SetObjectView(const SRect& bounds, const SMatrix& parentToRoot, const SRect& targetRect, int shift);
  // The view divided by the factor: twips to device pixels.
  void GetDeviceMatrix(SMatrix* out) const;
  // Device pixels per stage pixel on each axis (exactly 1 in snapshot mode
  // unless both are within 1e-4 of 1).
  void GetDeviceScale(double* x, double* y) const;

  SMatrix view;
  uint32_t viewLock = 0;
  bool smoothingOff = false;
  bool bestQuality = false;
  bool version8Rules = true;  // the player's version-8 rules
  bool rootChanged = false;    // the root object is to be redrawn

 private:
  bool Apply(SMatrix next, int factor);
  DisplaySurface* stage_;
};

}  // namespace vxm
