/*
 * Records drawing calls as a growing array of commands and keeps their bounds up to date as they
 * arrive. Each drawing call packs its arguments into a record and hands it to Append, which stores
 * it and moves the pen, the current line style and the bounds along. Matrices, gradients and
 * bitmap sources hang off the records as raw pointers that the list owns from Append on, until
 * ReleaseAll deletes them. Once a miter limit has been set the running bounds are provisional, and
 * Bounds computes exact ones on demand.
 */
#include "player/display/drawing_commands.h"

#include "player/display/display_object.h"
#include "render/bitmapdata/bitmap_data.h"

#include <cstring>
#include <new>

#include "core/base/fixed_math.h"
#include "core/memory/mem_alloc.h"
#include "render/display/curve.h"

namespace vxm {
namespace {

int32_t Clamp(double v, double low, double high) {
  if (!(v >= low)) return int32_t(low);  // NaN too
  if (v > high) return int32_t(high);
  return int32_t(v);
}

// The negated test sends NaN to 0, so callers can cast the result to an integer.
double ClampPercent(double v) { return !(v >= 0) ? 0 : v > 100 ? 100 : v; }

}  // namespace

DrawingCommands::DrawingCommands(DrawingOwner* owner) : owner_(owner) { Clear(); }

DrawingCommands::~DrawingCommands() { ReleaseAll(); }

// The pointers are cleared so that a second call on the same record deletes nothing.
void DrawingCommands::ReleaseOwned(DrawingCommand* c) {
  delete c->matrix;
  delete c->gradient;
  delete c->bitmap;
  c->matrix = nullptr;
  c->gradient = nullptr;
  c->bitmap = nullptr;
}

// A non-null owner must be a DisplayObject, as the cast is unchecked. It comes before the
// conversion to void* because the DrawingOwner part need not sit at the object's own address.
void* DrawingCommands::BitmapUser() const {
  return owner_ != nullptr ? static_cast<DisplayObject*>(owner_) : nullptr;
}

bool DrawingCommands::BeginBitmapFill(BitmapData* bitmap, const SMatrix& matrix, bool clipped, bool smoothing) {
  if (bitmap == nullptr) return false;
  auto* m = new (std::nothrow) SMatrix(matrix);
  auto* source = new BitmapDataSource(bitmap, BitmapUser());
  if (m == nullptr || source == nullptr) {
    delete m;
    delete source;
    return false;
  }
  source->smoothing = smoothing;
  Append(DrawingCommand{});
  DrawingCommand c;
  c.code = DrawingCommand::kBitmapFill;
  c.a[0] = clipped ? 1 : 0;
  c.a[1] = smoothing ? 1 : 0;
  c.matrix = m;
  c.bitmap = source;
  Append(c);
  return true;
}

void DrawingCommands::ReleaseAll() {
  // MemFree returns only the array itself, so the objects the records point to have to be deleted
  // first.
  for (int32_t i = 0; i < count_; ++i) ReleaseOwned(&commands_[i]);
  MemFree(commands_);
  commands_ = nullptr;
  count_ = capacity_ = 0;
}

void DrawingCommands::Clear() {
  ReleaseAll();
  bounds_.SetEmpty();
  edgeBounds_.SetEmpty();
  pen_ = {0, 0};
  lineWidth_ = miterLimit_ = largestMiter_ = 0;
  styleFlags_ = 0;
  miterBoundsStale_ = false;
  if (owner_) owner_->DrawingChanged();
}

// Half the stroke width that a segment's bounds grow by.
void DrawingCommands::AddSegmentBounds(const SPoint& control, const SPoint& end, bool curve) {
  const int32_t version = owner_ ? owner_->DrawingMovieVersion() : 8;
  const SPoint start = pen_;
  if (version >= 8) {
    SRect tight;
    const Curve c = curve ? Curve::Make(start, control, end) : Curve::MakeLine(start, end);
    Curve::ExactBounds(c, &tight);
    SRect::Union(edgeBounds_, tight, &edgeBounds_);
    // Half the width, rounded up: 20 gives 10, 21 gives 11.
    int64_t h = (int64_t{lineWidth_} + 1) / 2;
    // A miter corner can reach further than half the width, so the larger reach counts: limit 768
    // and width 20 give 1024 * 20 / 512 = 40, against 10.
    if (miterLimit_ >= 1) {
      const int64_t m = (int64_t{miterLimit_} + 256) * lineWidth_ / 512;
      h = m > h ? m : h;
    }
    SRect::Outset(SaturateInt32(h), &tight);
    SRect::Union(bounds_, tight, &bounds_);
  } else {
    SRect box;
    SRect::IncludePoint(start, &box);
    SRect::IncludePoint(end, &box);
    // The control point replaces the exact curve, which stays inside the triangle of its three
    // points. The box then grows by the full line width, not half.
    if (curve) SRect::IncludePoint(control, &box);
    SRect::Outset(lineWidth_, &box);
    SRect::Union(bounds_, box, &bounds_);
  }
}

// Takes over the command's owned objects whether or not memory suffices, so callers must not
// delete them afterwards. On failure the whole list is dropped, not just the new record.
void DrawingCommands::Append(const DrawingCommand& command) {
  const int32_t version = owner_ ? owner_->DrawingMovieVersion() : 8;
  if (count_ + 1 > capacity_) {
    const int32_t grow = count_ >= kProportionalGrowthFrom ? count_ / 2 : kGrowth;
    const int64_t capacity = int64_t{capacity_} + grow;
    auto* grown = capacity < (1 << 26) ? static_cast<DrawingCommand*>(MemAlloc(sizeof(DrawingCommand) * size_t(capacity)))
                                       : nullptr;
    if (!grown) {
      // The owned objects of the records are released with them.
      DrawingCommand lost = command;
      ReleaseOwned(&lost);
      ReleaseAll();
      return;
    }
    // A bytewise move: the owned pointers pass to the new array, so the old one is freed without
    // ReleaseOwned. The test keeps memcpy from reading a null source on the first growth.
    if (count_) std::memcpy(static_cast<void*>(grown), commands_, sizeof(DrawingCommand) * size_t(count_));
    MemFree(commands_);
    commands_ = grown;
    capacity_ = int32_t(capacity);
  }
  switch (command.code) {
    case DrawingCommand::kMove: pen_ = {command.a[0], command.a[1]}; break;
    case DrawingCommand::kLine:
      // The segment starts at pen_, so its bounds are taken before the pen moves.
      AddSegmentBounds({}, {command.a[0], command.a[1]}, false);
      pen_ = {command.a[0], command.a[1]};
      break;
    case DrawingCommand::kCurve:
      AddSegmentBounds({command.a[0], command.a[1]}, {command.a[2], command.a[3]}, true);
      pen_ = {command.a[2], command.a[3]};
      break;
    case DrawingCommand::kLineStyle:
      lineWidth_ = command.a[0];
      miterLimit_ = command.a[5];
      // The bits add up over all line styles until Clear: a masked value of 6 sets only 1, 0 sets
      // only 2, and 2 or 4 sets both.
      if (command.a[4] & 6) styleFlags_ |= 1;
      if ((command.a[4] & 6) != 6) styleFlags_ |= 2;
      break;
    default: break;
  }
  new (&commands_[count_]) DrawingCommand(command);
  ++count_;
  if (invalidateOnChange_ && owner_) owner_->DrawingChanged();
  if (version < 8) edgeBounds_ = bounds_;
  // Exact bounds under a miter join come from the built strokes; they are
  // computed once when asked for instead of on every append.
  if (largestMiter_ >= 1) miterBoundsStale_ = true;
}

const SRect& DrawingCommands::Bounds() {
  if (miterBoundsStale_) {
    miterBoundsStale_ = false;
    SMatrix identity;
    const SRect exact = ComputeBounds(identity);
    // An empty result leaves the running bounds in place.
    if (!exact.IsEmpty()) bounds_ = exact;
  }
  return bounds_;
}

void DrawingCommands::MoveTo(int32_t x, int32_t y) {
  Append(DrawingCommand{});
  DrawingCommand c;
  c.code = DrawingCommand::kMove;
  c.a[0] = x, c.a[1] = y;
  Append(c);
}

void DrawingCommands::LineTo(int32_t x, int32_t y, bool movePen) {
  DrawingCommand c;
  c.code = DrawingCommand::kLine;
  c.a[0] = x, c.a[1] = y, c.a[2] = movePen ? 1 : 0;
  Append(c);
}

void DrawingCommands::CurveTo(int32_t cx, int32_t cy, int32_t ax, int32_t ay) {
  DrawingCommand c;
  c.code = DrawingCommand::kCurve;
  c.a[0] = cx, c.a[1] = cy, c.a[2] = ax, c.a[3] = ay;
  Append(c);
}

void DrawingCommands::BeginFill(uint32_t rgb, double alphaPercent, bool noFill) {
  Append(DrawingCommand{});
  DrawingCommand c;
  c.code = DrawingCommand::kSolidFill;
  c.a[0] = noFill ? 1 : 0;
  c.a[1] = int32_t(rgb & 0xFFFFFF);
  // Kept as percent times 255, not scaled to a byte: 50 gives 12750, and the range is 0 to 25500.
  c.a[2] = int32_t(ClampPercent(alphaPercent) * 255);
  Append(c);
}

bool DrawingCommands::BeginGradientFill(bool linear, int count, const uint32_t* rgbs, const double* alphas,
                                        const int32_t* ratios, const SMatrix& matrix, bool noFill,
                                        int32_t spreadFocalWord, bool lineFill) {
  if (count < 0) count = 0;
  if (count > 16) count = 16;
  // Ratios are checked before anything is allocated or appended, so a false return leaves the list
  // as it was.
  for (int i = 0; i < count; ++i)
    if (ratios[i] < 0 || ratios[i] > 255) return false;
  auto* m = new (std::nothrow) SMatrix(matrix);
  auto* g = new (std::nothrow) DrawingGradient;
  if (!m || !g) {
    delete m;
    delete g;
    return false;
  }
  g->count = uint8_t(count);
  for (int i = 0; i < count; ++i) {
    g->ratios[i] = uint8_t(ratios[i]);
    g->colors[i][0] = uint8_t(rgbs[i] >> 16);
    g->colors[i][1] = uint8_t(rgbs[i] >> 8);
    g->colors[i][2] = uint8_t(rgbs[i]);
    // Here alpha does become a byte, cut down: 50 percent is 127.5 and is stored as 127.
    g->colors[i][3] = uint8_t(Clamp(ClampPercent(alphas[i]) * 0.01 * 255, 0, 255));
  }
  Append(DrawingCommand{});
  DrawingCommand c;
  c.code = DrawingCommand::kGradientFill;
  c.a[0] = noFill ? 1 : 0;
  c.a[2] = linear ? 1 : 0;
  c.a[4] = spreadFocalWord;
  c.a[5] = lineFill ? 1 : 0;
  c.matrix = m;
  c.gradient = g;
  Append(c);
  return true;
}

void DrawingCommands::LineStyle(double thickness, uint32_t rgb, double alphaPercent, bool noLine, uint32_t flags,
                                int32_t miterLimit) {
  DrawingCommand c;
  c.code = DrawingCommand::kLineStyle;
  // The thickness is cut to a whole number before scaling: 2.7 gives 40, and anything above 255
  // gives 5100.
  c.a[0] = Clamp(thickness, 0, 255) * 20;
  c.a[1] = int32_t(rgb & 0xFFFFFF);
  c.a[2] = int32_t(ClampPercent(alphaPercent) * 255);
  c.a[3] = noLine ? 1 : 0;
  c.a[4] = int32_t(flags & 0xFFFF);
  int32_t limit = 0;
  // Without this flag the limit stays 0, which turns off the miter reach in AddSegmentBounds.
  // largestMiter_ is raised before Append, which marks the bounds stale by it.
  if (flags & 0x20) {
    limit = miterLimit < 256 ? 256 : miterLimit > 65535 ? 65535 : miterLimit;
    if (limit > largestMiter_) largestMiter_ = limit;
  }
  c.a[5] = limit;
  Append(c);
}

void DrawingCommands::EndFill() {
  Append(DrawingCommand{});
  DrawingCommand c;
  c.code = DrawingCommand::kEndFill;
  Append(c);
}

// Adds to the records already here, it does not replace them. Going through Append rebuilds pen
// and bounds under this list's own owner and movie version.
void DrawingCommands::CopyFrom(const DrawingCommands& other) {
  for (int32_t i = 0; i < other.count_; ++i) {
    DrawingCommand c = other.commands_[i];
    if (c.matrix || c.gradient || c.bitmap) {
      // Each owned pointer is replaced by a copy or null, so releasing c after a failed copy
      // cannot touch the other list's objects. Such a record is skipped whole and the rest still
      // follow.
      c.matrix = c.matrix ? new (std::nothrow) SMatrix(*c.matrix) : nullptr;
      c.gradient = c.gradient ? new (std::nothrow) DrawingGradient(*c.gradient) : nullptr;
      c.bitmap = c.bitmap ? new BitmapDataSource(c.bitmap->data(), BitmapUser()) : nullptr;
      if ((other.commands_[i].matrix && !c.matrix) || (other.commands_[i].gradient && !c.gradient) ||
          (other.commands_[i].bitmap && !c.bitmap)) {
        ReleaseOwned(&c);
        continue;
      }
    }
    Append(c);
  }
  // Append does not raise largestMiter_ from a copied line style, so it is carried over here and
  // the bounds marked stale.
  if (other.largestMiter_ > largestMiter_) largestMiter_ = other.largestMiter_;
  if (largestMiter_ >= 1) miterBoundsStale_ = true;
}

}  // namespace vxm
