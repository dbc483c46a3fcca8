/*
 * Rewrites rectangles of 32-bit pixels within a bitmap or from one bitmap to another, leaving the
 * per-pixel work to row kernels and a general blit. Most two-bitmap calls go from ClipBitmapPair
 * to ForEachRow, which hands matching row pointers to a kernel; plain pixel copying has its own
 * route because it can also take an alpha mask. In two-bitmap work, pixels that are read from the
 * bitmap being written are copied aside before the first write. Users are notified once the pixels
 * are in place, while the functions that take a bare PixelSurface notify nobody and leave that to
 * their caller.
 */
#include "render/bitmapdata/bitmap_region_ops.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <new>

#include "render/bitmapdata/bitmap_data.h"
#include "render/bitmapdata/bitmap_kernels.h"
#include "render/pixels/pixel_conversions.h"
#include "render/pixels/pixel_surface.h"
#include "render/pixels/surface_blit.h"
#include "render/raster/color_transform.h"
#include "render/raster/lane_color.h"
#include "render/raster/raster_memory.h"
#include "render/raster/raster_tables.h"

namespace vxm {
namespace {

// The source rows of a two-bitmap operation: the source's own, or a copy
// of them when source and destination are one bitmap (so that no pixel is
// read after it was written).
class SourceRows {
 public:
  // The copy is packed at rect.Width() words per row whatever the bitmap's stride. The rectangle
  // must already be clipped to the source, since nothing is checked here. A failed allocation
  // leaves copy_ null, so ok() has to be asked before Row(), which would otherwise fall back to
  // the live rows that are being overwritten.
  SourceRows(BitmapData* source, BitmapData* dest, const SRect& rect) : source_(source), rect_(rect) {
    if (source != dest) return;
    const size_t w = size_t(rect.Width()), h = size_t(rect.Height());
    copy_ = static_cast<uint32_t*>(RasterAlloc(w * h * 4));
    if (copy_ == nullptr) return;
    for (size_t y = 0; y < h; ++y) std::memcpy(copy_ + y * w, source->Row(rect.ymin + int(y)) + rect.xmin, w * 4);
  }
  ~SourceRows() { RasterFree(copy_); }
  // Not copyable, because two holders of the same copy_ would both free it.
  SourceRows(const SourceRows&) = delete;
  SourceRows& operator=(const SourceRows&) = delete;
  // False when the copy could not be made.
  bool ok(BitmapData* dest) const { return source_ != dest || copy_ != nullptr; }
  // Row i of the clipped source rectangle, from its first pixel.
  const uint32_t* Row(int i) const {
    // In a copy 20 pixels wide, row 3 starts at word 60; without a copy it is bitmap row ymin + 3,
    // entered at column xmin.
    if (copy_ != nullptr) return copy_ + size_t(i) * size_t(rect_.Width());
    return source_->Row(rect_.ymin + i) + rect_.xmin;
  }

 private:
  BitmapData* source_;
  SRect rect_;
  uint32_t* copy_ = nullptr;
};

// Runs op(destRow, sourceRow, width) over the rows of the clipped pair;
// false when nothing was left to do.
template <typename RowOp>
bool ForEachRow(BitmapData* dest, BitmapData* source, const SRect& sourceRect, const SPoint& destPoint, RowOp op) {
  SRect s, d;
  if (source == nullptr || !ClipBitmapPair(*source, *dest, sourceRect, destPoint, &s, &d))
    return false;
  // Clipping has to come before this copy, so that only existing rows are read. The clipped pair
  // has one size, which lets a single width and row index serve both sides.
  SourceRows rows(source, dest, s);
  // A failed copy stops here before any pixel is written, and callers then skip their notification
  // just as they do for an empty clip.
  if (!rows.ok(dest)) return false;
  const int w = int(d.Width()), h = int(d.Height());
  for (int y = 0; y < h; ++y) op(dest->Row(d.ymin + y) + d.xmin, rows.Row(y), w);
  return true;
}

// Runs op(destWord&, sourceWord) over the clipped pair.
template <typename Op>
bool ForEachPair(BitmapData* dest, BitmapData* source, const SRect& sourceRect, const SPoint& destPoint, Op op) {
  return ForEachRow(dest, source, sourceRect, destPoint, [&](uint32_t* out, const uint32_t* in, int w) {
    for (int x = 0; x < w; ++x) op(out[x], in[x]);
  });
}

}  // namespace

// The far sides are summed in 64 bits because point plus size can pass the int32 range;
// ClampRectSide then brings the sum back to a coordinate. A rectangle 50 wide placed at x = 100
// ends at 150. An empty rectangle gives a default-constructed result and the point is ignored.
SRect RectAtPoint(const SRect& rect, const SPoint& point) {
  SRect r;
  if (rect.IsEmpty()) return r;
  r.xmin = point.x;
  r.ymin = point.y;
  r.xmax = ClampRectSide(int64_t(point.x) + rect.Width());
  r.ymax = ClampRectSide(int64_t(point.y) + rect.Height());
  return r;
}

// The rectangles are clipped as working copies and the outputs are written only on success, so a
// caller must not rely on them after false.
bool ClipBitmapPair(const BitmapData& source, const BitmapData& dest, const SRect& sourceRect, const SPoint& destPoint,
                    SRect* sourceOut, SRect* destOut) {
  if (!source.IsValid() || !dest.IsValid() || sourceRect.IsEmpty()) return false;
  if (sourceRect.Width() <= 0 || sourceRect.Height() <= 0) return false;
  SRect s = sourceRect, d = RectAtPoint(sourceRect, destPoint);
  if (!ClipBlitRects(*source.surface(), *dest.surface(), &s, &d)) return false;
  *sourceOut = s;
  *destOut = d;
  return true;
}

void BitmapFillRect(BitmapData* bitmap, const SRect& rect, uint32_t argb) {
  if (!bitmap->IsValid()) return;
  SRect r;
  SRect::Intersect(rect, bitmap->Bounds(), &r);
  if (r.IsEmpty() || r.Width() <= 0 || r.Height() <= 0) return;
  const uint32_t word = bitmap->StoredWord(argb);
  // Rows in memory order (bottom-up bitmaps from their last row); whole
  // rows that follow each other in memory as one run.
  const int rows = int(r.Height());
  const ptrdiff_t stride = bitmap->stride();
  // A full-width rectangle with no gap between rows is one block, starting at the row with the
  // lowest address. Filling rows 5 to 7 of a bitmap 100 pixels wide writes 300 words from row 5,
  // or from row 7 when the stride is negative. The product is checked in 64 bits because the count
  // is then computed as an int.
  if (r.Width() == bitmap->width() && (stride == bitmap->width() || stride == -ptrdiff_t(bitmap->width())) &&
      int64_t(r.Width()) * rows <= INT32_MAX) {
    FillWords(bitmap->Row(stride < 0 ? r.ymax - 1 : r.ymin), word, int(r.Width()) * rows);
    bitmap->NotifyUsers(rect);
    return;
  }
  for (int n = 0; n < rows; ++n) {
    const int y = bitmap->stride() < 0 ? r.ymax - 1 - n : r.ymin + n;
    FillWords(bitmap->Row(y) + r.xmin, word, int(r.Width()));
  }
  bitmap->NotifyUsers(rect);
}

// Height and width give the area that moves, measured from the top left corner and cut to the
// surface. The strip that the move uncovers keeps its old pixels, as nothing is cleared here.
void ScrollPixels(PixelSurface* surface, int32_t dx, int32_t dy, int32_t height, int32_t width) {
  if (surface == nullptr || surface->bits == nullptr || BytesPerPixel(*surface) != 4) return;
  if (dx == 0 && dy == 0) return;
  if (height > surface->height) height = surface->height;
  if (width > surface->width) width = surface->width;
  // The shift is negated in 64 bits because INT32_MIN has no positive int32 counterpart. A shift
  // at least as large as the area leaves no rows or columns and returns, so the plain int
  // negations further down stay in range.
  const int64_t rows = int64_t(height) - (dy < 0 ? -int64_t(dy) : dy);
  const int64_t columns = int64_t(width) - (dx < 0 ? -int64_t(dx) : dx);
  if (rows <= 0 || columns <= 0) return;
  // With width 10, dx = -2 moves 8 columns from x = 2 to x = 0, and dx = 2 moves 8 columns from x
  // = 0 to x = 2.
  const int fromX = dx < 0 ? -dx : 0, toX = dx < 0 ? 0 : dx;
  auto move = [&](int fromY, int toY) {
    uint8_t* to = PixelAddress(*surface, toX, toY);
    const uint8_t* from = PixelAddress(*surface, fromX, fromY);
    // When dy is 0 both ranges lie in the same row and can overlap, which memcpy does not allow.
    std::memmove(to, from, size_t(columns) * 4);
  };
  // A row must be read before it is overwritten, so the order follows the direction. With 10 rows
  // and dy = 3 the first move is row 6 to row 9; starting with row 0 would destroy row 3 before it
  // was moved. Moving up needs the opposite order.
  if (dy < 0) {
    for (int y = 0; y < rows; ++y) move(y - dy, y);
  } else {
    for (int y = int(rows) - 1; y >= 0; --y) move(y, y + dy);
  }
}

void BitmapData::Scroll(int32_t dx, int32_t dy) {
  BitmapData* bitmap = this;
  if (!bitmap->IsValid() || (dx == 0 && dy == 0)) return;
  ScrollPixels(bitmap->surface(), dx, dy, bitmap->height(), bitmap->width());
  bitmap->NotifyAll();
}

// A surface of the bitmap's format holding rect (inside the bitmap) of it.
PixelSurface* CopyOfRect(const BitmapData& bitmap, const SRect& rect) {
  // The object can exist without its pixel buffer, so both are tested and a surface without bits
  // is deleted here. The caller owns the returned surface and has to delete it.
  auto* copy = new (std::nothrow) PixelSurface(int(rect.Width()), int(rect.Height()), bitmap.format());
  if (copy == nullptr || copy->bits == nullptr) {
    delete copy;
    return nullptr;
  }
  for (int y = 0; y < int(rect.Height()); ++y)
    std::memcpy(PixelAddress(*copy, 0, y), bitmap.Row(rect.ymin + y) + rect.xmin, size_t(rect.Width()) * 4);
  return copy;
}

namespace {

// copyPixels between premultiplied pixels without an alpha bitmap: rows in
// the target's memory order, copied, or composited by the kernel twin of the
// blit's own converter. False when the blit has to do it.
bool CopyPremultipliedRows(PixelSurface* from, const SRect& fromRect, BitmapData* dest, const SRect& d, bool merge) {
  // Stays null for a plain copy, which the loops below take as the sign to use memcpy. When
  // merging, a converter with no matching kernel returns false before any pixel is touched.
  void (*blend)(uint32_t*, const uint32_t*, int) = nullptr;
  if (merge) {
    const RowConverter blit = ConverterFor(kFormat32Alpha, kFormat32Alpha);
    const BitmapKernels& kernels = ActiveBitmapKernels();
    if (blit == BlendRow32) blend = kernels.blendOver;
    else if (blit == BlendRow32Mmx) blend = kernels.blendOverSaturated;
    else return false;
  }
  const int count = int(d.Width()), rows = int(d.Height());
  if (int(fromRect.Width()) != count || int(fromRect.Height()) != rows) return false;
  // Whole rows that follow each other the same way in both: one run.
  const ptrdiff_t stride = dest->stride();
  const bool destRun = d.xmin == 0 && count == dest->width() && (stride == count || stride == -ptrdiff_t(count));
  // The destination stride counts words while rowBytes counts bytes, hence the factor 4. Both
  // surfaces must also run in the same vertical direction, or a single run would turn the picture
  // upside down.
  const bool sourceRun = fromRect.xmin == 0 && count == from->width && from->rowBytes == count * 4 &&
                         (from->bottomUp != 0) == (stride < 0);
  if (destRun && sourceRun && int64_t(count) * rows <= INT32_MAX) {
    // With a negative stride the last row has the lowest address, so a run of 10 rows starts at
    // row 9 and proceeds forward in memory to row 0.
    const int first = stride < 0 ? rows - 1 : 0;
    uint32_t* out = dest->Row(d.ymin + first);
    const auto* in = reinterpret_cast<const uint32_t*>(PixelAddress(*from, 0, fromRect.ymin + first));
    if (blend != nullptr) blend(out, in, count * rows);
    else std::memcpy(out, in, size_t(count) * size_t(rows) * 4);
    return true;
  }
  for (int n = 0; n < rows; ++n) {
    const int i = dest->stride() < 0 ? rows - 1 - n : n;
    uint32_t* out = dest->Row(d.ymin + i) + d.xmin;
    const auto* in = reinterpret_cast<const uint32_t*>(PixelAddress(*from, fromRect.xmin, fromRect.ymin + i));
    if (blend != nullptr) blend(out, in, count);
    else std::memcpy(out, in, size_t(count) * 4);
  }
  return true;
}

}  // namespace

void BitmapCopyPixels(BitmapData* dest, BitmapData* source, const SRect& sourceRect, const SPoint& destPoint,
                      BitmapData* alphaBitmap, const SPoint& alphaPoint, bool mergeAlpha) {
  SRect s, d;
  if (source == nullptr || !ClipBitmapPair(*source, *dest, sourceRect, destPoint, &s, &d)) return;
  PixelSurface* from = source->surface();
  SRect fromRect = s;
  PixelSurface* mask = nullptr;
  // The alpha bitmap lines up with the source rectangle: its point goes
  // with the source rectangle's corner.
  SPoint maskPoint{0, 0};
  PixelSurface* sourceCopy = nullptr;
  PixelSurface* maskCopy = nullptr;
  // An alpha bitmap that is invalid or opaque is ignored, and the copy goes on as if none had been
  // given.
  if (alphaBitmap != nullptr && alphaBitmap->IsValid() && alphaBitmap->transparent()) {
    mask = alphaBitmap->surface();
    // Clipping may have moved the source corner, and the mask has to move by the same amount: a
    // source rectangle at x = -5 clipped to 0 turns an alpha point of 10 into 15.
    maskPoint = SPoint{ClampRectSide(int64_t(alphaPoint.x) + s.xmin - sourceRect.xmin),
                       ClampRectSide(int64_t(alphaPoint.y) + s.ymin - sourceRect.ymin)};
  }
  bool ok = true;
  if (source == dest) {
    // Copy the rectangle away first so that overlapping rows do not smear.
    sourceCopy = CopyOfRect(*source, s);
    // The copy holds just the clipped rectangle, so the source rectangle is rebased to (0, 0).
    // maskPoint needs no change, being a position in the alpha bitmap.
    from = sourceCopy;
    SRect::FromPoints(0, 0, int32_t(s.Width()), int32_t(s.Height()), &fromRect);
    ok = sourceCopy != nullptr;
  }
  if (ok && mask != nullptr && alphaBitmap == dest) {
    // Only the part of the alpha bitmap under the source rectangle is copied, so maskPoint becomes
    // relative to that part: 20 with an area starting at 20 becomes 0, and -3 with an area
    // starting at 0 stays -3. Without any overlap nothing is copied to the destination.
    SRect maskArea;
    SRect::Intersect(RectAtPoint(s, maskPoint), alphaBitmap->Bounds(), &maskArea);
    if (maskArea.IsEmpty() || maskArea.Width() <= 0 || maskArea.Height() <= 0) {
      ok = false;
    } else {
      maskCopy = CopyOfRect(*alphaBitmap, maskArea);
      mask = maskCopy;
      maskPoint = SPoint{maskPoint.x - maskArea.xmin, maskPoint.y - maskArea.ymin};
      ok = maskCopy != nullptr;
    }
  }
  if (ok) {
    // CopyPremultipliedRows does the copying as part of this condition, so it must stay the last
    // operand. Its false results come before its first write, and the general blit then starts
    // from untouched pixels.
    const bool direct = mask == nullptr && from->format == kFormat32Alpha && dest->transparent() &&
                        CopyPremultipliedRows(from, fromRect, dest, d, mergeAlpha);
    if (!direct) {
      BlitConvert(from, dest->surface(), fromRect, SPoint{d.xmin, d.ymin}, mask, mask ? &maskPoint : nullptr,
                  !mergeAlpha, nullptr);
    }
    dest->NotifyUsers(d);
  }
  // Failures above clear ok instead of returning, so that both copies are released here on every
  // path; deleting null does nothing.
  delete sourceCopy;
  delete maskCopy;
}

void BitmapData::CopyChannel(BitmapData* source, const SRect& sourceRect, const SPoint& destPoint,
                             int32_t sourceChannel, int32_t destChannel) {
  BitmapData* dest = this;
  if (source == nullptr || !dest->IsValid() || !source->IsValid()) return;
  const ChannelArgs args{sourceChannel, destChannel, source->transparent(), dest->transparent()};
  const auto kernel = ActiveBitmapKernels().copyChannel;
  const bool done = ForEachRow(dest, source, sourceRect, destPoint,
                               [&](uint32_t* out, const uint32_t* in, int w) { kernel(out, in, w, args); });
  if (done) dest->NotifyUsers(RectAtPoint(sourceRect, destPoint));
}

void BitmapData::Merge(BitmapData* source, const SRect& sourceRect, const SPoint& destPoint,
                       const int32_t multipliers[4]) {
  BitmapData* dest = this;
  if (source == nullptr || !dest->IsValid() || !source->IsValid()) return;
  MergeArgs args{{}, source->transparent(), dest->transparent()};
  // Multipliers are pulled into 0 to 256, so 300 acts as 256 and -5 as 0. Without the lower bound,
  // the conversion to unsigned would turn -5 into a huge factor.
  for (int i = 0; i < 4; ++i) args.multipliers[i] = uint32_t(std::clamp(multipliers[i], 0, 256));
  const auto kernel = ActiveBitmapKernels().merge;
  const bool done = ForEachRow(dest, source, sourceRect, destPoint,
                               [&](uint32_t* out, const uint32_t* in, int w) { kernel(out, in, w, args); });
  if (done) dest->NotifyUsers(RectAtPoint(sourceRect, destPoint));
}

void BitmapData::PaletteMap(BitmapData* source, const SRect& sourceRect, const SPoint& destPoint,
                            const int32_t* const tables[4]) {
  BitmapData* dest = this;
  if (source == nullptr || !dest->IsValid() || !source->IsValid()) return;
  // The four tables are handed on by pointer with no null test here, in the order the caller gave
  // them.
  const PaletteArgs args{{tables[0], tables[1], tables[2], tables[3]}, source->transparent(), dest->transparent()};
  const auto kernel = ActiveBitmapKernels().paletteMap;
  const bool done = ForEachRow(dest, source, sourceRect, destPoint,
                               [&](uint32_t* out, const uint32_t* in, int w) { kernel(out, in, w, args); });
  if (done) dest->NotifyUsers(RectAtPoint(sourceRect, destPoint));
}

int64_t BitmapData::Threshold(BitmapData* source, const SRect& sourceRect, const SPoint& destPoint, int32_t operation,
                              uint32_t threshold, uint32_t colour, uint32_t mask, bool copySource) {
  BitmapData* dest = this;
  SRect s, d;
  if (source == nullptr || !ClipBitmapPair(*source, *dest, sourceRect, destPoint, &s, &d)) return 0;
  // Drives SourceRows directly and adds up what the kernel returns for each row. An empty clip or
  // a failed copy gives 0 and no notification.
  SourceRows rows(source, dest, s);
  if (!rows.ok(dest)) return 0;
  // A code outside 0 to 5 falls back to kThresholdLess, so 9 behaves like 0 and the kernel
  // receives only listed codes.
  if (operation < kThresholdLess || operation > kThresholdGreaterEqual) operation = kThresholdLess;
  const ThresholdKernel kernel = ChosenThresholdKernel();
  int64_t count = 0;
  const ThresholdArgs args{uint32_t(threshold & mask), colour, mask, operation, copySource};
  for (int y = 0; y < int(d.Height()); ++y)
    count += kernel(dest->Row(d.ymin + y) + d.xmin, rows.Row(y), int(d.Width()), args);
  dest->NotifyUsers(RectAtPoint(sourceRect, destPoint));
  return count;
}

void ApplyColorTransform(PixelSurface* surface, const SRect& rect, const SColorTransform& transform) {
  if (surface == nullptr || surface->bits == nullptr || BytesPerPixel(*surface) != 4 || transform.flags == 0) return;
  SRect bounds, r;
  SRect::FromPoints(0, 0, surface->width, surface->height, &bounds);
  SRect::Intersect(rect, bounds, &r);
  if (r.IsEmpty() || r.Width() <= 0 || r.Height() <= 0) return;
  const int w = int(r.Width());
  const bool opaque = surface->format == kFormat32;
  // In premultiplied pixels a change of alpha scales the colour channels by the same factor, so
  // whole words can be scaled without tables.
  if (!opaque && transform.IsAlphaScaleOnly()) {
    const uint32_t m = uint32_t(transform.alphaMul);
    for (int y = r.ymin; y < r.ymax; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(PixelAddress(*surface, r.xmin, y));
      ScaleWords(row, m, w);
    }
    return;
  }
  ChannelTable table;
  BuildTransformTable(transform, &table, !opaque);
  if (table.mode == ChannelTable::kModeAlphaScale) {
    // An opaque bitmap keeps its alpha: only the colour tables matter.
    BuildChannelTable(transform.redMul, transform.redAdd, table.red);
    BuildChannelTable(transform.greenMul, transform.greenAdd, table.green);
    BuildChannelTable(transform.blueMul, transform.blueAdd, table.blue);
  }
  // The surface format decides the final mode, whatever the table builder chose.
  table.mode = opaque ? ChannelTable::kModePlain : ChannelTable::kModePremultiplied;
  // One row of lanes serves as scratch space for all rows. If it cannot be allocated, the pixels
  // stay as they were.
  auto* lanes = static_cast<LaneColor*>(RasterAlloc(size_t(w) * sizeof(LaneColor)));
  if (lanes == nullptr) return;
  SharedRasterTables();  // the reciprocals of the premultiplied mode
  for (int y = r.ymin; y < r.ymax; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(PixelAddress(*surface, r.xmin, y));
    for (int x = 0; x < w; ++x) lanes[x] = LaneFromArgb(row[x]);
    ApplyChannelTables(table, lanes, w);
    // The alpha byte of an opaque surface is forced to 0xFF, whatever the tables made of it.
    for (int x = 0; x < w; ++x) row[x] = opaque ? PackArgb(lanes[x]) | 0xFF000000u : PackArgb(lanes[x]);
  }
  RasterFree(lanes);
}

void BitmapColorTransform(BitmapData* bitmap, const SRect& rect, const SColorTransform& transform) {
  if (!bitmap->IsValid()) return;
  ApplyColorTransform(bitmap->surface(), rect, transform);
  bitmap->NotifyUsers(rect);
}

}  // namespace vxm
