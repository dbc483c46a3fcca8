// From outline segments to the builder's edges: points mapped into the unit
// square, each contour's orientation found from the crossings of one probe
// line, and the edges grouped into runs (smooth chains) ended by corners.
#include <cmath>
#include <utility>

#include "text/antialias/distance_field_work.h"

namespace vxm {
namespace {

// Turns outline segments into edges, then cuts each contour into runs and gives both ends of an
// edge a feature id. Collection must finish for the whole outline before the first contour is
// judged, because the probe line also counts crossings of the other contours. Runs are numbered on
// across contours: run r has the id 2r and a corner at its end 2r + 1. Edge ends that meet no
// corner take their run's id last.
constexpr float kCornerCosine = -0.99802673f;  // a joint bent by more than 3.6 degrees
constexpr float kRunTurnCosine = 0.70710678f;  // a run turned past 135 degrees

struct Vec {
  float x, y;
};

bool Finite(float v) { return std::isfinite(v); }

Vec Unit(float x, float y, bool* ok) {
  const float length = std::sqrt(x * x + y * y);
  *ok = length > 0.0f;
  return *ok ? Vec{x / length, y / length} : Vec{0.0f, 0.0f};
}

// With the control point on the start, the curve's derivative is zero there and it leaves in the
// direction of the chord, so the chord is used.
Vec ForwardAtStart(const FieldEdge& e) {
  if (!e.curve) return {e.ux, e.uy};
  bool ok;
  Vec v = Unit(e.cx - e.x0, e.cy - e.y0, &ok);
  return ok ? v : Unit(e.x1 - e.x0, e.y1 - e.y0, &ok);
}

// Points from the end back into the edge, so at a straight joint its dot product with the next
// edge's forward direction is -1.
Vec BackwardAtEnd(const FieldEdge& e) {
  if (!e.curve) return {-e.ux, -e.uy};
  bool ok;
  Vec v = Unit(e.cx - e.x1, e.cy - e.y1, &ok);
  return ok ? v : Unit(e.x0 - e.x1, e.y0 - e.y1, &ok);
}

float Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }

void Precompute(FieldEdge& e) {
  e.minX = std::fmin(e.x0, e.x1), e.maxX = std::fmax(e.x0, e.x1);
  e.minY = std::fmin(e.y0, e.y1), e.maxY = std::fmax(e.y0, e.y1);
  if (!e.curve) {
    const float dx = e.x1 - e.x0, dy = e.y1 - e.y0;
    e.length = std::sqrt(dx * dx + dy * dy);
    e.ux = dx / e.length, e.uy = dy / e.length;
    return;
  }
  e.minX = std::fmin(e.minX, e.cx), e.maxX = std::fmax(e.maxX, e.cx);
  e.minY = std::fmin(e.minY, e.cy), e.maxY = std::fmax(e.maxY, e.cy);
  e.bx = e.cx - e.x0, e.by = e.cy - e.y0;
  e.cpx = e.cx - e.x1, e.cpy = e.cy - e.y1;
  e.ax = e.x0 + e.x1 - 2.0f * e.cx, e.ay = e.y0 + e.y1 - 2.0f * e.cy;
  // With a = p0 + p1 - 2c and b = c - p0 the curve is p0 + 2bt + at^2. The parameter nearest to a
  // point solves a cubic, and these are the parts of its coefficients that do not depend on the
  // point.
  e.twoBB = 2.0f * (e.bx * e.bx + e.by * e.by);
  e.threeAB = 3.0f * (e.ax * e.bx + e.ay * e.by);
  e.aa = e.ax * e.ax + e.ay * e.ay;
}

// The segments' edges and contours; false when there are none, too many,
// or a point that is not a finite number.
bool CollectEdges(const GlyphOutline& outline, const FieldFrame& frame, FieldWork& work) {
  const uint32_t n = outline.segmentCount;
  if (outline.segments == nullptr || n == 0) return false;
  uint32_t drawing = 0, moves = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t kind = outline.segments[i].kind;
    if (kind == kSegmentMove) ++moves;
    if (kind == kSegmentLine || kind == kSegmentCurve) ++drawing;
  }
  if (drawing == 0 || drawing > kMaxFieldEdges) return false;
  work.edges = AllocWorkArray<FieldEdge>(drawing);
  // A contour begins with the first edge drawn after a move, or before any move, so moves + 1 is
  // enough and repeated moves use up none.
  work.contours = AllocWorkArray<FieldContour>(moves + 1);
  if (work.edges == nullptr || work.contours == nullptr) return false;

  auto endX = [&](float x) { return frame.scale * x + frame.xOffset; };
  // Ends are cut to steps of 1/65536 and raised by about two thirds of a step, while probe heights
  // are whole steps. This keeps a probe line from running exactly through a joint: 0.5 becomes
  // 0.50001, between the steps 0.5 and 0.5000153.
  auto endY = [&](float y) {
    return std::trunc((frame.scale * y + frame.yOffset) * 65536.0f) / 65536.0f + 0.00001f;
  };
  // A drawing segment before any move starts from the outline's origin.
  float penX = endX(0.0f), penY = endY(0.0f);
  FieldContour* contour = nullptr;
  for (uint32_t i = 0; i < n; ++i) {
    const OutlineSegment& s = outline.segments[i];
    if (s.kind != kSegmentMove && s.kind != kSegmentLine && s.kind != kSegmentCurve) continue;
    const float x = endX(s.x), y = endY(s.y);
    if (!Finite(x) || !Finite(y)) return false;
    if (s.kind == kSegmentMove) {
      penX = x, penY = y;
      contour = nullptr;
      continue;
    }
    if (x == penX && y == penY) continue;
    if (contour == nullptr) {
      contour = &work.contours[work.contourCount++];
      contour->firstEdge = work.edgeCount;
      contour->edgeCount = 0;
      contour->startY = penY;
    }
    FieldEdge& e = work.edges[work.edgeCount++];
    e = FieldEdge{};
    e.curve = s.kind == kSegmentCurve;
    e.x0 = penX, e.y0 = penY, e.x1 = x, e.y1 = y;
    if (e.curve) {
      e.cx = endX(s.controlX), e.cy = frame.scale * s.controlY + frame.yOffset;
      if (!Finite(e.cx) || !Finite(e.cy)) return false;
    }
    Precompute(e);
    contour->edgeCount += 1;
    penX = x, penY = y;
  }
  return work.edgeCount > 0;
}

// The orientation flag of one contour from a probe line through it.
bool ContourFlipped(const FieldWork& work, const FieldContour& contour) {
  float yMin = contour.startY, yMax = contour.startY;
  for (uint32_t k = 0; k < contour.edgeCount; ++k) {
    const FieldEdge& e = work.edges[contour.firstEdge + k];
    yMin = std::fmin(yMin, e.y1), yMax = std::fmax(yMax, e.y1);
  }
  // Halving search for a multiple of 1/65536 strictly between the contour's lowest and highest
  // ends. For a range of 0.6 to 0.7 it tries 0.5, 0.75 and then 0.625, which fits.
  uint32_t probe = 0x8000, step = 0x8000;
  float y = 0.0f;
  for (;;) {
    y = static_cast<float>(probe) / 65536.0f;
    if (y > yMin && y < yMax) break;
    step >>= 1;
    if (step == 0) return false;  // no grid height inside the range
    probe = y <= yMin ? probe + step : probe - step;
  }
  const uint32_t own0 = contour.firstEdge, own1 = contour.firstEdge + contour.edgeCount;
  bool haveOwn = false;
  float leftX = 0.0f;
  int leftDirection = 0;
  for (uint32_t i = own0; i < own1; ++i) {
    float xs[2];
    int8_t directions[2];
    const int m = EdgeCrossings(work.edges[i], y, xs, directions);
    for (int k = 0; k < m; ++k) {
      if (!haveOwn || xs[k] < leftX) haveOwn = true, leftX = xs[k], leftDirection = directions[k];
    }
  }
  if (!haveOwn) return false;
  int32_t winding = 0;
  for (uint32_t i = 0; i < work.edgeCount; ++i) {
    float xs[2];
    int8_t directions[2];
    const int m = EdgeCrossings(work.edges[i], y, xs, directions);
    for (int k = 0; k < m; ++k) {
      if (xs[k] < leftX) winding += directions[k];
    }
  }
  // A contour with winding 0 to its left goes by its own leftmost crossing, a hole by the winding
  // around it. With direction 1 on the outer left side and -1 on the hole's, the hole sees winding
  // 1 and neither is flipped; with both reversed, both are.
  return winding < 0 || (winding == 0 && leftDirection < 0);
}

// Runs and corner records of one contour, run ids from the work's count on.
void MakeRuns(FieldWork& work, const FieldContour& contour, bool flipped) {
  const uint32_t first = contour.firstEdge, m = contour.edgeCount;
  const uint32_t contourFirstRun = work.runCount;
  uint32_t run = work.runCount;
  uint32_t runStart = first;
  for (uint32_t i = 0; i < m; ++i) {
    FieldEdge& e = work.edges[first + i];
    e.flipped = flipped;
    e.run = static_cast<uint16_t>(2 * run);
    const bool last = i + 1 == m;
    FieldEdge& next = work.edges[last ? first : first + i + 1];
    const Vec back = BackwardAtEnd(e), ahead = ForwardAtStart(next);
    FieldCorner& record = work.corners[run];
    bool close = false;
    if (Dot(back, ahead) > kCornerCosine) {
      const uint16_t endingRun = static_cast<uint16_t>(2 * run);
      const uint16_t startingRun = static_cast<uint16_t>(2 * (last ? contourFirstRun : run + 1));
      Vec t1 = back, t2 = ahead;
      uint16_t id1 = endingRun, id2 = startingRun;
      if (flipped) {
        std::swap(t1, t2);
        std::swap(id1, id2);
      }
      record.first = id1, record.second = id2;
      record.x = e.x1, record.y = e.y1;
      record.t1x = t1.x, record.t1y = t1.y, record.t2x = t2.x, record.t2y = t2.y;
      // Arriving rightwards and leaving upwards gives back (-1, 0), ahead (0, 1) and the product
      // 1, so type 1; leaving downwards gives -1, so type 2. The swap above turns the sign round
      // for flipped contours.
      record.type = t2.x * t1.y - t2.y * t1.x <= 0.0f ? 2 : 1;
      const auto cornerId = static_cast<uint16_t>(2 * run + 1);
      e.endFeature = cornerId;
      next.startFeature = cornerId;
      close = true;
    } else {
      const Vec runAhead = ForwardAtStart(work.edges[runStart]);
      // The next edge is tested before it joins, so the run ends ahead of the edge that would turn
      // it too far. The last edge always ends a run, so none spans two contours.
      if (last || Dot(runAhead, BackwardAtEnd(next)) > kRunTurnCosine) {
        record = FieldCorner{kNoFeature, kNoFeature, e.x1, e.y1, 0, 0, 0, 0, 0};
        close = true;
      }
    }
    if (close) {
      work.runs[run] = FieldRun{runStart, first + i + 1 - runStart};
      ++run;
      runStart = first + i + 1;
    }
  }
  work.runCount = run;
}

}  // namespace

bool MakeFieldEdges(const GlyphOutline& outline, const FieldFrame& frame, FieldWork& work) {
  if (!CollectEdges(outline, frame, work)) return false;
  // Each run holds at least one edge, so the edge count bounds both arrays.
  work.runs = AllocWorkArray<FieldRun>(work.edgeCount);
  work.corners = AllocWorkArray<FieldCorner>(work.edgeCount);
  if (work.runs == nullptr || work.corners == nullptr) return false;
  // Must come before MakeRuns, which also writes the start feature of the edge after a corner, at
  // the contour's end that of its first edge.
  for (uint32_t i = 0; i < work.edgeCount; ++i) {
    work.edges[i].startFeature = work.edges[i].endFeature = kNoFeature;
  }
  for (uint32_t c = 0; c < work.contourCount; ++c) {
    const FieldContour& contour = work.contours[c];
    MakeRuns(work, contour, ContourFlipped(work, contour));
  }
  for (uint32_t i = 0; i < work.edgeCount; ++i) {
    FieldEdge& e = work.edges[i];
    if (e.startFeature == kNoFeature) e.startFeature = e.run;
    if (e.endFeature == kNoFeature) e.endFeature = e.run;
  }
  return true;
}

}  // namespace vxm
