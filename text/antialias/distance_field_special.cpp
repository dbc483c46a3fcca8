// Special cells: where a cell's samples lie nearest to two runs (two strokes
// close together) or to the two runs of a sharp corner, the cell keeps one
// patch per run, and for corners the corner point and its two tangents,
// instead of being split further.
#include <cmath>

#include "text/antialias/distance_field.h"
#include "text/antialias/distance_field_work.h"

namespace vxm {
namespace {

struct SpecialPlan {
  uint16_t runA, runB;
  const FieldCorner* corner;  // null for a two-field cell
  uint16_t cornerId;
};

bool Joins(const FieldCorner& c, uint16_t a, uint16_t b) {
  return c.type != 0 && ((c.first == a && c.second == b) || (c.first == b && c.second == a));
}

float Smaller(float first, float second) { return std::fabs(first) < std::fabs(second) ? first : second; }

// The two field values at (x, y), whose exact distance is g and nearest
// feature f.
void FieldValues(const FieldWork& work, const SpecialPlan& plan, float x, float y, float g, uint16_t f,
                 float* v1, float* v2) {
  *v1 = f == plan.runA ? g : RunSignedDistance(work, plan.runA, x, y);
  *v2 = f == plan.runB ? g : RunSignedDistance(work, plan.runB, x, y);
  const FieldCorner* c = plan.corner;
  if (c == nullptr) return;
  if (f == plan.cornerId) *v1 = *v2 = g;
  const float ex = x - c->x, ey = y - c->y;
  // Behind the corner along a tangent, that side's run continues as the
  // tangent line.
  if (!(c->t1x * ex + c->t1y * ey > 0.0f)) {
    const float line = -c->t1x * (c->y - y) + c->t1y * (c->x - x);
    if (std::fabs(line) < std::fabs(*v1)) *v1 = line;
  }
  if (!(c->t2x * ex + c->t2y * ey > 0.0f)) {
    const float line = c->t2x * (c->y - y) - c->t2y * (c->x - x);
    if (std::fabs(line) < std::fabs(*v2)) *v2 = line;
  }
}

// The value the cell will answer at (x, y) from its two patch values.
float Combined(const SpecialPlan& plan, float x, float y, float p1, float p2) {
  const FieldCorner* c = plan.corner;
  if (c == nullptr) return Smaller(p1, p2);
  const float ex = x - c->x, ey = y - c->y;
  const bool a = c->t1x * ex + c->t1y * ey > 0.0f;
  const bool b = c->t2x * ex + c->t2y * ey > 0.0f;
  if (!a && !b) {
    const float d = std::sqrt(ex * ex + ey * ey);
    return c->type == 2 ? -d : d;
  }
  if (!a) return p2;
  if (!b) return p1;
  return Smaller(p1, p2);
}

// Whether the sample's nearest feature agrees with the region of the
// corner it lies in.
bool RegionAgrees(const SpecialPlan& plan, float x, float y, uint16_t f, float v1, float v2) {
  const FieldCorner* c = plan.corner;
  const float ex = x - c->x, ey = y - c->y;
  const bool a = c->t1x * ex + c->t1y * ey > 0.0f;
  const bool b = c->t2x * ex + c->t2y * ey > 0.0f;
  if (!a && !b) return f == plan.cornerId;
  if (!a) return f == plan.runB;
  if (!b) return f == plan.runA;
  return (f == plan.runA && std::fabs(v1) < std::fabs(v2)) || (f == plan.runB && std::fabs(v2) <= std::fabs(v1));
}

// Which runs and corner the samples' nearest features allow; false to give up.
bool PlanSpecial(const FieldWork& work, const FieldCell& cell, SpecialPlan* plan) {
  uint16_t runs[2];
  uint32_t runCount = 0;
  uint16_t corner = kNoFeature;
  for (uint32_t k = 0; k < 9; ++k) {
    const uint16_t f = work.nearest[GridIndex(work, cell.i0 + (k % 3) * cell.spacing, cell.j0 + (k / 3) * cell.spacing)];
    if (f == kNoFeature) return false;
    if ((f & 1) != 0) {
      if (corner != kNoFeature && corner != f) return false;
      corner = f;
    } else if (!(runCount > 0 && runs[0] == f) && !(runCount > 1 && runs[1] == f)) {
      if (runCount == 2) return false;
      runs[runCount++] = f;
    }
  }
  plan->corner = nullptr;
  if (corner == kNoFeature) {
    if (runCount < 2) return false;
    plan->runA = runs[0], plan->runB = runs[1];
    for (uint16_t run : {runs[0], runs[1]}) {
      const uint32_t index = run / 2u;
      if (index < work.runCount && Joins(work.corners[index], runs[0], runs[1])) {
        plan->corner = &work.corners[index];
        plan->cornerId = static_cast<uint16_t>(2 * index + 1);
        break;
      }
    }
  } else {
    const uint32_t index = corner / 2u;
    if (index >= work.runCount || work.corners[index].type == 0) return false;
    const FieldCorner& c = work.corners[index];
    for (uint32_t k = 0; k < runCount; ++k) {
      if (runs[k] != c.first && runs[k] != c.second) return false;
    }
    plan->corner = &c;
    plan->cornerId = corner;
  }
  if (plan->corner != nullptr) plan->runA = plan->corner->first, plan->runB = plan->corner->second;
  return true;
}

}  // namespace

bool TrySpecialCell(FieldWork& work, FieldCell& cell, const float samples[9], bool* failed) {
  SpecialPlan plan;
  if (!PlanSpecial(work, cell, &plan)) return false;
  const float unit = 1.0f / static_cast<float>(work.steps);
  float first[9], second[9];
  for (uint32_t k = 0; k < 9; ++k) {
    const uint32_t i = cell.i0 + (k % 3) * cell.spacing, j = cell.j0 + (k / 3) * cell.spacing;
    const float x = static_cast<float>(i) * unit, y = static_cast<float>(j) * unit;
    const uint16_t f = work.nearest[GridIndex(work, i, j)];
    FieldValues(work, plan, x, y, samples[k], f, &first[k], &second[k]);
    if (plan.corner != nullptr && !RegionAgrees(plan, x, y, f, first[k], second[k])) return false;
  }
  const uint32_t quarter = cell.spacing / 2;
  for (uint32_t b = 0; b < 2; ++b) {
    for (uint32_t a = 0; a < 2; ++a) {
      const uint32_t i = cell.i0 + quarter + a * 2 * quarter, j = cell.j0 + quarter + b * 2 * quarter;
      float exact;
      if (!GridSample(work, i, j, &exact)) {
        *failed = true;
        return false;
      }
      const float x = static_cast<float>(i) * unit, y = static_cast<float>(j) * unit;
      float v1, v2;
      FieldValues(work, plan, x, y, exact, work.nearest[GridIndex(work, i, j)], &v1, &v2);
      const float u = a == 0 ? 0.25f : 0.75f, v = b == 0 ? 0.25f : 0.75f;
      const float p1 = EvaluateCell(first, u, v), p2 = EvaluateCell(second, u, v);
      if (!(std::fabs(p1 - v1) <= work.tolerance) || !(std::fabs(p2 - v2) <= work.tolerance)) return false;
      if (!(std::fabs(Combined(plan, x, y, p1, p2) - exact) <= work.tolerance)) return false;
    }
  }
  float* out = work.special + work.specialUsed;
  for (uint32_t k = 0; k < 9; ++k) out[k] = first[k], out[9 + k] = second[k];
  cell.special = work.specialUsed;
  if (plan.corner == nullptr) {
    cell.type = kCellTwoField;
    work.specialUsed += 18;
    return true;
  }
  const FieldCorner& c = *plan.corner;
  out[18] = c.x, out[19] = c.y;
  out[20] = c.t1x, out[21] = c.t1y, out[22] = c.t2x, out[23] = c.t2y;
  cell.type = c.type == 2 ? kCellCornerOutside : kCellCornerInside;
  work.specialUsed += 24;
  return true;
}

}  // namespace vxm
