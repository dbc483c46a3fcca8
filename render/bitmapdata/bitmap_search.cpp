/*
 * Reads a bitmap's pixels to fill a connected region, to find the bounds of a colour and to test
 * placed bitmaps for hits. The fill works on runs of pixels: each run it fills puts segments on a
 * stack that name the neighbouring rows still to be examined. The hit tests place a bitmap at a
 * position in a shared coordinate space, intersect rectangles there and subtract the position
 * again to reach the pixels. Only the fill writes pixels, and its BitmapData entry point notifies
 * users of the bounds it changed.
 */
#include "render/bitmapdata/bitmap_search.h"

#include "render/bitmapdata/bitmap_data.h"
#include "render/bitmapdata/bitmap_kernels.h"
#include "render/raster/raster_memory.h"

namespace vxm {
namespace {

// A run from left to right, both inclusive, in row; the row to examine is row + direction, with
// direction 1 or -1.
struct Segment {
  int32_t row, left, right, direction;
};

// The segment stack of one fill: pushes past the limit are dropped and
// remembered as an overflow.
class SegmentStack {
 public:
  SegmentStack() : entries_(static_cast<Segment*>(RasterAlloc(sizeof(Segment) * (kFloodFillStackLimit + 1)))) {}
  ~SegmentStack() { RasterFree(entries_); }
  SegmentStack(const SegmentStack&) = delete;
  SegmentStack& operator=(const SegmentStack&) = delete;
  bool ok() const { return entries_ != nullptr; }
  bool overflowed() const { return overflowed_; }
  bool empty() const { return count_ == 0; }
  // Segments leading outside the bitmap are discarded here, so a popped segment names an existing
  // row and the fill has to check only x.
  void Push(int32_t row, int32_t left, int32_t right, int32_t direction, int32_t height) {
    const int64_t next = int64_t(row) + direction;
    if (next < 0 || next >= height) return;
    if (count_ >= kFloodFillStackLimit) {
      overflowed_ = true;
      return;
    }
    entries_[count_++] = Segment{row, left, right, direction};
  }
  Segment Pop() { return entries_[--count_]; }

 private:
  Segment* entries_;
  int count_ = 0;
  bool overflowed_ = false;
};

uint32_t WordAt(const BitmapData& bitmap, int x, int y) { return bitmap.Row(y)[x]; }

}  // namespace

bool FloodFillPixels(BitmapData* bitmap, int64_t seedX, int64_t seedY, uint32_t word, SRect* changed) {
  changed->SetEmpty();
  if (!bitmap->IsValid()) return false;
  const int w = bitmap->width(), h = bitmap->height();
  if (seedX < 0 || seedY < 0 || seedX >= w || seedY >= h) return false;
  const uint32_t old = WordAt(*bitmap, int(seedX), int(seedY));
  // This test also keeps the fill finite: if both words were equal, filled pixels would go on
  // matching and segments would be pushed again and again.
  if (old == word) return false;
  SegmentStack stack;
  if (!stack.ok()) return false;
  int minX = w, maxX = -1, minY = h, maxY = -1;
  auto matches = [&](int x, int y) { return x >= 0 && x < w && bitmap->Row(y)[x] == old; };
  auto fill = [&](int x, int y) {
    bitmap->Row(y)[x] = word;
    if (x < minX) minX = x;
    if (x > maxX) maxX = x;
    if (y < minY) minY = y;
    if (y > maxY) maxY = y;
  };
  // The first entry names the row above the seed, to be continued downwards.
  stack.Push(int32_t(seedY) - 1, int32_t(seedX), int32_t(seedX), 1, h);
  while (!stack.empty() && !stack.overflowed()) {
    const Segment s = stack.Pop();
    const int r = s.row + s.direction;
    int x = s.left;
    int l;
    if (matches(x, r)) {
      while (matches(x, r)) fill(x--, r);
      l = x + 1;
      // Looks back at the row the segment came from, for pixels left of its run. s.left is
      // included because the first segment's row was never filled; without it the pixel above the
      // seed would be missed. Elsewhere the repeated column no longer matches and costs little.
      stack.Push(r, l, s.left, -s.direction, h);
      x = s.left + 1;
    } else {
      ++x;
      while (x <= s.right && !matches(x, r)) ++x;
      // No pixel beside the parent run matches, so this segment ends without filling anything.
      if (x > s.right) continue;
      l = x;
    }
    do {
      while (matches(x, r)) fill(x++, r);
      stack.Push(r, l, x - 1, s.direction, h);
      // The run reached past the parent's right end, so the overhang is examined backwards too. A
      // parent run 4 to 6 that grows to 2 to 9 pushes 2 to 9 onwards, and 2 to 4 and 7 to 9 back.
      if (x > s.right + 1) stack.Push(r, s.right + 1, x - 1, -s.direction, h);
      ++x;
      while (x <= s.right && !matches(x, r)) ++x;
      l = x;
    } while (x <= s.right);
  }
  if (maxX < 0) return false;
  // The bounds were collected inclusively, so a single pixel at (3, 4) becomes the rectangle from
  // (3, 4) to (4, 5).
  SRect::FromPoints(minX, minY, maxX + 1, maxY + 1, changed);
  return true;
}

bool BitmapData::FloodFill(int64_t x, int64_t y, uint32_t argb) {
  BitmapData* bitmap = this;
  if (!bitmap->IsValid()) return false;
  SRect changed;
  if (!FloodFillPixels(bitmap, x, y, bitmap->StoredWord(argb), &changed)) return false;
  bitmap->NotifyUsers(changed);
  return true;
}

SRect GetColorBoundsRect(const BitmapData& bitmap, uint32_t mask, uint32_t colour, bool findColor) {
  SRect none;
  SRect::FromPoints(0, 0, 0, 0, &none);
  if (!bitmap.IsValid()) return none;
  // For opaque bitmaps the alpha byte joins the comparison with an expected value of 0xFF,
  // whatever alpha the caller passed.
  if (!bitmap.transparent()) {
    mask |= 0xFF000000u;
    colour |= 0xFF000000u;
  }
  const int w = bitmap.width(), h = bitmap.height();
  auto qualifies = [&](int x, int y) { return ((WordAt(bitmap, x, y) & mask) == colour) == findColor; };
  int top = -1, x0 = 0;
  for (int y = 0; y < h && top < 0; ++y)
    for (int x = 0; x < w; ++x)
      if (qualifies(x, y)) {
        top = y;
        x0 = x;
        break;
      }
  if (top < 0) return none;
  int bottom = top, x1 = x0;
  // Searches upwards from the last row and from the right. It finds a pixel at the latest in row
  // top, which is known to have one.
  for (int y = h - 1; y >= top; --y) {
    bool found = false;
    for (int x = w - 1; x >= 0; --x)
      if (qualifies(x, y)) {
        bottom = y;
        x1 = x;
        found = true;
        break;
      }
    if (found) break;
  }
  int left = x0 < x1 ? x0 : x1, right = x0 < x1 ? x1 : x0;
  // With a single row, x0 and x1 are already its outermost pixels. Otherwise rows in between may
  // reach further out, but only columns up to lowest and from highest need a look, as those two
  // are known to qualify.
  if (top != bottom) {
    auto columnHas = [&](int x) {
      for (int y = top; y <= bottom; ++y)
        if (qualifies(x, y)) return true;
      return false;
    };
    const int lowest = left, highest = right;
    for (int x = 0; x <= lowest; ++x)
      if (columnHas(x)) {
        left = x;
        break;
      }
    for (int x = w - 1; x >= highest; --x)
      if (columnHas(x)) {
        right = x;
        break;
      }
  }
  // A single qualifying pixel at (0, 0) is a 1 x 1 rectangle, not "none".
  SRect result;
  SRect::FromPoints(left, top, right + 1, bottom + 1, &result);
  return result;
}

namespace {

SRect Placed(const BitmapData& bitmap, const SPoint& position) {
  SRect r;
  r.xmin = position.x;
  r.ymin = position.y;
  r.xmax = ClampRectSide(int64_t(position.x) + bitmap.width());
  r.ymax = ClampRectSide(int64_t(position.y) + bitmap.height());
  return r;
}

bool Intersection(const SRect& a, const SRect& b, SRect* out) {
  SRect::Intersect(a, b, out);
  return !out->IsEmpty() && out->Width() > 0 && out->Height() > 0;
}

}  // namespace

bool BitmapData::HitTestPoint(int32_t alphaThreshold, const SPoint& position, const SPoint& point) const {
  const BitmapData& bitmap = *this;
  if (!bitmap.IsValid()) return false;
  const SRect placed = Placed(bitmap, position);
  if (point.x < placed.xmin || point.x > placed.xmax || point.y < placed.ymin || point.y > placed.ymax) return false;
  if (!bitmap.transparent()) return true;
  const uint32_t pixel = bitmap.GetPixel(int64_t(point.x) - position.x, int64_t(point.y) - position.y);
  return pixel > uint32_t(alphaThreshold) << 24;
}

bool BitmapData::HitTestRect(int32_t alphaThreshold, const SPoint& position, const SRect& rect) const {
  const BitmapData& bitmap = *this;
  if (!bitmap.IsValid()) return false;
  SRect hit;
  if (!Intersection(Placed(bitmap, position), rect, &hit)) return false;
  if (!bitmap.transparent()) return true;
  // Alpha is the top byte, so comparing whole words compares alpha: with a threshold of 128,
  // 0x80000000 hits and 0x7FFFFFFF does not.
  const uint32_t least = uint32_t(alphaThreshold) << 24;
  for (int y = hit.ymin; y < hit.ymax; ++y) {
    const uint32_t* row = bitmap.Row(y - position.y);
    for (int x = hit.xmin; x < hit.xmax; ++x)
      if (row[x - position.x] >= least) return true;
  }
  return false;
}

bool BitmapData::HitTestBitmap(int32_t alphaThreshold, const SPoint& position, const BitmapData& other,
                               int32_t otherThreshold, const SPoint& otherPosition) const {
  const BitmapData& bitmap = *this;
  if (!bitmap.IsValid() || !other.IsValid()) return false;
  const SRect a = Placed(bitmap, position), b = Placed(other, otherPosition);
  if (!bitmap.transparent() && !other.transparent()) {
    // Opaque bitmaps hit when their rectangles overlap or touch.
    return a.xmin <= b.xmax && b.xmin <= a.xmax && a.ymin <= b.ymax && b.ymin <= a.ymax;
  }
  // An opaque bitmap counts as its full rectangle, so only the transparent one's pixels and
  // threshold matter.
  if (!bitmap.transparent()) return other.HitTestRect(otherThreshold, otherPosition, a);
  if (!other.transparent()) return bitmap.HitTestRect(alphaThreshold, position, b);
  SRect hit;
  if (!Intersection(a, b, &hit)) return false;
  const uint32_t leastA = uint32_t(alphaThreshold) << 24, leastB = uint32_t(otherThreshold) << 24;
  // The loop runs in shared coordinates, and each bitmap subtracts its own position; one pixel
  // that reaches both thresholds is enough.
  for (int y = hit.ymin; y < hit.ymax; ++y) {
    const uint32_t* rowA = bitmap.Row(y - position.y);
    const uint32_t* rowB = other.Row(y - otherPosition.y);
    for (int x = hit.xmin; x < hit.xmax; ++x)
      if (rowA[x - position.x] >= leastA && rowB[x - otherPosition.x] >= leastB) return true;
  }
  return false;
}

}  // namespace vxm
