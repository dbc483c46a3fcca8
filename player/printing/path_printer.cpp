/*
 * Joins loose edges into closed runs and sends them to the printer fill by fill. Segments stay in
 * entries_ and are threaded by index into a pending list. EmitPaths repeatedly picks the fill with
 * the lowest key, and TraceFill follows its edges end to end through NextSegment. Using a segment
 * clears the side just traced, so an edge between two fills is walked once for each. EmitPaths
 * clears the list at the end, so new edges can then be added.
 */
#include "player/printing/path_printer.h"

#include <utility>

#include "player/print_job.h"
#include "render/raster/fill_record.h"
#include "render/raster/raster_edge.h"

namespace vxm {
namespace {

// Two thirds in 16.16.
constexpr int64_t kTwoThirds = 43690;

int32_t TwoThirdsTowards(int32_t from, int32_t to) {
  // Half a unit is added because kTwoThirds lies just under two thirds: from 0 to 30 gives 20,
  // where plain truncation would give 19.
  return from + int32_t((int64_t(to - from) * kTwoThirds + 32768) >> 16);
}

bool Takes(FillRecord* side, FillRecord* fill) { return fill != nullptr ? side == fill : side != nullptr; }

}  // namespace

PrintColor UnpremultiplyColor(PrintColor c) {
  if (c.alpha == 0) return PrintColor{};
  // Above alpha 0 and below 255 the lanes are scaled: red 64 at alpha 128 becomes 127. A lane
  // larger than its alpha passes 255, which Paint clamps.
  if (c.alpha >= 255) return c;
  return PrintColor{c.blue * 255 / c.alpha, c.green * 255 / c.alpha, c.red * 255 / c.alpha, 255};
}

void QuadToCubic(SPoint p0, SPoint c, SPoint p1, SPoint* c1, SPoint* c2) {
  *c1 = SPoint{TwoThirdsTowards(p0.x, c.x), TwoThirdsTowards(p0.y, c.y)};
  *c2 = SPoint{TwoThirdsTowards(p1.x, c.x), TwoThirdsTowards(p1.y, c.y)};
}

void PathPrinter::AddEdges(const RasterEdge* chain) {
  for (const RasterEdge* e = chain; e != nullptr; e = e->next) {
    PathSegment s;
    s.x0 = e->x0, s.y0 = e->y0, s.cx = e->cx, s.cy = e->cy, s.x1 = e->x1, s.y1 = e->y1;
    // The control point serves both directions, so only the ends change places. The direction
    // matters for nonzero winding, where tracing never turns a segment.
    if (e->direction < 0) std::swap(s.x0, s.x1), std::swap(s.y0, s.y1);
    s.straight = e->straight != 0;
    s.fill0 = e->fill0;
    s.fill1 = e->fill1;
    s.strokeWidth = e->edgeTag;
    s.rule = e->rule;
    AddSegment(s);
  }
}

void PathPrinter::AddSegment(const PathSegment& segment) {
  entries_.push_back(Entry{segment, pending_});
  // The newest segment becomes the head. Links are indexes because growth of the vector can move
  // the entries.
  pending_ = int32_t(entries_.size() - 1);
}

void PathPrinter::Unlink(int32_t previous, int32_t index) {
  const int32_t after = entries_[size_t(index)].nextPending;
  if (previous == kNone) pending_ = after;
  else entries_[size_t(previous)].nextPending = after;
}

// Returns a match without unlinking it, since its other side may still be needed. Segments with
// both sides used up are unlinked when a later search passes them.
int32_t PathPrinter::NextSegment(FillRecord* fill, const SPoint* point) {
  int32_t previous = kNone;
  for (int32_t i = pending_; i != kNone;) {
    PathSegment& s = entries_[size_t(i)].segment;
    const int32_t after = entries_[size_t(i)].nextPending;
    const bool atStart = point == nullptr || (s.x0 == point->x && s.y0 == point->y);
    // Under nonzero winding a turned segment would change the winding count, so there only its
    // start may join.
    const bool atEnd = !atStart && !keepDirection_ && s.x1 == point->x && s.y1 == point->y;
    if (atStart || atEnd) {
      const bool byFill0 = Takes(s.fill0, fill);
      if (byFill0 || Takes(s.fill1, fill)) {
        if (atEnd) std::swap(s.x0, s.x1), std::swap(s.y0, s.y1);
        // Searching for B in a segment with fills A and B puts B in fill 0, which TraceFill
        // clears, and leaves A in fill 1 for its own pass.
        if (!byFill0) std::swap(s.fill0, s.fill1);
        return i;
      }
    }
    if (s.fill0 == nullptr && s.fill1 == nullptr) {
      Unlink(previous, i);
    } else {
      previous = i;
    }
    i = after;
  }
  return kNone;
}

int32_t PathPrinter::FirstFillToEmit() {
  int32_t best = kNone;
  bool bestIsFill1 = false;
  uint32_t bestKey = 0;
  for (int32_t i = pending_; i != kNone; i = entries_[size_t(i)].nextPending) {
    const PathSegment& s = entries_[size_t(i)].segment;
    for (int side = 0; side < 2; ++side) {
      const FillRecord* f = side == 0 ? s.fill0 : s.fill1;
      // The lowest key wins, and on equal keys the first one found stays.
      if (f == nullptr || (best != kNone && f->key >= bestKey)) continue;
      best = i;
      bestIsFill1 = side == 1;
      bestKey = f->key;
    }
  }
  if (best != kNone && bestIsFill1) {
    PathSegment& s = entries_[size_t(best)].segment;
    std::swap(s.fill0, s.fill1);
  }
  return best;
}

void PathPrinter::TraceFill(int32_t first, SRect* box) {
  FillRecord* fill = entries_[size_t(first)].segment.fill0;
  box->SetEmpty();
  int32_t i = first;
  while (i != kNone) {
    PathSegment& s = entries_[size_t(i)].segment;
    printer_->MoveTo(s.x0, s.y0);
    while (i != kNone) {
      PathSegment& c = entries_[size_t(i)].segment;
      // A quadratic lies within the triangle of its three points, so including the control point
      // makes the box enclose the curve, though perhaps loosely.
      SRect::IncludePoint({c.x0, c.y0}, box);
      SRect::IncludePoint({c.cx, c.cy}, box);
      SRect::IncludePoint({c.x1, c.y1}, box);
      if (c.straight) {
        printer_->LineTo(c.x1, c.y1);
      } else {
        SPoint c1, c2;
        QuadToCubic({c.x0, c.y0}, {c.cx, c.cy}, {c.x1, c.y1}, &c1, &c2);
        printer_->CurveTo(c1.x, c1.y, c2.x, c2.y, c.x1, c.y1);
      }
      // Cleared before the search, or this segment could be found again from its own end and
      // walked straight back.
      c.fill0 = nullptr;
      const SPoint end{c.x1, c.y1};
      const int32_t next = NextSegment(fill, &end);
      if (next == kNone) break;
      i = next;
    }
    // The contour has no continuation; any segment left with this fill starts another contour in
    // the same path.
    i = NextSegment(fill, nullptr);
  }
}

void PathPrinter::Paint(FillRecord* fill, const PathSegment& first, bool nonZero, const SRect& box) {
  if (fill->transparent != 0 && fill->colour.Alpha() == 0) {
    printer_->BeginPath();
    return;
  }
  const PrintColor colour = UnpremultiplyColor(
      PrintColor{fill->colour.Blue(), fill->colour.Green(), fill->colour.Red(), fill->colour.Alpha()});
  const auto byte = [](uint32_t lane) { return uint8_t(lane > 255 ? 255 : lane); };
  if (first.strokeWidth != 0) {
    printer_->StrokePath(first.strokeWidth, byte(colour.red), byte(colour.green), byte(colour.blue));
  } else if (fill->kind == kFillBitmap || fill->kind == kFillGradient) {
    if (imageFillPainter) imageFillPainter(fill, box, nonZero, colour);
    // Starting a new path drops the outline, whether or not a painter was set.
    printer_->BeginPath();
  } else if (fill->kind == kFillClipMask) {
    printer_->BeginPath();
  } else {
    printer_->FillPath(nonZero, byte(colour.red), byte(colour.green), byte(colour.blue));
  }
}

void PathPrinter::EmitPaths(bool clipMode) {
  if (clipMode) printer_->BeginPath();
  bool nonZero = false;
  for (int32_t first = FirstFillToEmit(); first != kNone; first = FirstFillToEmit()) {
    // A copy, because TraceFill clears fill 0 in the entry while Paint still needs the fill and
    // stroke width.
    const PathSegment start = entries_[size_t(first)].segment;
    keepDirection_ = start.rule == 2;
    nonZero = keepDirection_;
    if (!clipMode) printer_->BeginPath();
    SRect box;
    TraceFill(first, &box);
    if (!clipMode) Paint(start.fill0, start, nonZero, box);
  }
  // The joined path has a single rule, that of the fill traced last.
  if (clipMode) printer_->ClipToPath(nonZero);
  entries_.clear();
  pending_ = kNone;
  keepDirection_ = false;
}

}  // namespace vxm
