// The edge steppers' bodies, for the passes that step edges by kind without
// a call through the edge's stepper.
#pragma once

#include <cstdint>

#include "core/base/fixed_math.h"
#include "render/raster/raster_edge.h"

namespace vxm {

inline void StepLineInline(ActiveEdge* e, int) {
  e->xPosition += e->dx;
  e->x = int32_t((e->xPosition + 0x8000) >> 16);
}

inline void RunCurveSteps(ActiveEdge* e, int y) {
  const int64_t target = int64_t(y) * 65536;
  while (e->yPosition < target && e->stepsLeft >= 0) {
    e->yPosition += e->dy >> 8;
    e->dy += e->ddy;
    e->xPosition += e->dx >> 8;
    e->dx += e->ddx;
    e->stepsLeft -= 1;
  }
}

// x is that of the first curve point at or below the scanline.
inline void StepCurveInline(ActiveEdge* e, int y) {
  RunCurveSteps(e, y);
  e->x = int32_t((e->xPosition + 0x8000) >> 16);
}

// x is interpolated linearly back from the reached curve point to the scanline.
inline void StepCurveExactInline(ActiveEdge* e, int y) {
  const int64_t xOld = e->xPosition, yOld = e->yPosition;
  RunCurveSteps(e, y);
  if (e->yPosition == yOld) {
    e->x = int32_t((e->xPosition + 0x8000) >> 16);
    return;
  }
  int64_t product = (int64_t(y) * 65536 - e->yPosition) * (e->xPosition - xOld);
  int64_t p = (product >> 16) + ((product >> 15) & 1);
  int32_t offset = FixedDiv(SaturateInt32(p), SaturateInt32(e->yPosition - yOld));
  e->x = int32_t((e->xPosition + offset + 0x8000) >> 16);
}

// Lines and sampled curves alike: a line takes one step of its slope a
// row (a vertical line, of slope 0, keeps its column), a curve its forward
// differences shifted by 8, as StepLine and StepCurve step them.
inline void StepLineOrCurve(ActiveEdge* e, int y) {
  const int64_t target = int64_t(y) * 65536;
  const int shift = e->differenceShift;
  int64_t xPosition = e->xPosition, yPosition = e->yPosition, dx = e->dx, dy = e->dy;
  int32_t stepsLeft = e->stepsLeft;
  while (yPosition < target && stepsLeft >= 0) {
    yPosition += dy >> shift;
    dy += e->ddy;
    xPosition += dx >> shift;
    dx += e->ddx;
    stepsLeft -= 1;
  }
  e->xPosition = xPosition, e->yPosition = yPosition, e->dx = dx, e->dy = dy;
  e->stepsLeft = stepsLeft;
  e->x = int32_t((xPosition + 0x8000) >> 16);
}

// The stepper of the edge's kind, called directly: one test, which holds
// for a whole pass, tells the exact stepper (factor 1) from the others.
inline void StepByKind(ActiveEdge* e, int y) {
  if (e->stepKind == kStepCurveExact) StepCurveExactInline(e, y);
  else StepLineOrCurve(e, y);
}

// Lines take a step of their slope and curves with a row table its next
// entry, without a branch between the two: a line reads the dummy entry
// and keeps its own column. Curves stepped through their differences (at
// factor 1 and where no table could be had) take the one branch.
inline void StepInline(ActiveEdge* e, int y) {
  if (__builtin_expect(e->stepKind >= kStepCurve, 0)) {
    StepByKind(e, y);
    return;
  }
  const int64_t xPosition = e->xPosition + e->dx;  // 0 for a curve with a table
  e->xPosition = xPosition;
  const int32_t* entry = e->rowX;
  const int32_t tableX = *entry;
  const int32_t advance = e->rowAdvance;
  e->rowX = entry + advance;
  const int32_t lineX = int32_t((xPosition + 0x8000) >> 16);
  e->x = advance ? tableX : lineX;
}

}  // namespace vxm
