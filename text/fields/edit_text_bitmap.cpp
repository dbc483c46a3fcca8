// A device-font field that cannot draw into the target (inside a mask, a
// cached or filtered object): it draws into a 32-bit bitmap of its own,
// kept while its size stays, which then fills a rectangle of the object's
// render data.
#include <new>

#include "core/base/matrix.h"
#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/display/rect_outline.h"
#include "player/display/render_state.h"
#include "player/movie/shape_parser.h"
#include "platform/fonts/device_text_dc.h"
#include "render/pixels/bitmap_fill.h"
#include "render/pixels/bitmap_surface.h"
#include "render/raster/raster_context.h"
#include "text/fields/edit_text.h"
#include "text/layout/text_paint_request.h"

namespace vxm {
namespace {

// Tests for a non-zero determinant. The fixed-point products are widened to 64 bits first, because
// 65536 * 65536 alone already exceeds 32 bits.
bool Invertible(const SMatrix& m) {
  if (m.IsFloat()) return double(m.GetA()) * m.GetD() - double(m.GetB()) * m.GetC() != 0;
  return int64_t{m.a} * m.d - int64_t{m.b} * m.c != 0;
}

}  // namespace

// Leaves bitmapSurface null, so a second call does nothing and DrawToBitmap can call this before
// it allocates or after a failed lock.
void EditText::FreeBitmapDrawing() {
  auto* surface = static_cast<BitmapSurface*>(bitmapSurface);
  if (surface != nullptr) {
    surface->Free();
    delete surface;
  }
  bitmapSurface = nullptr;
}

// Works in two passes: Draw paints the field into the private bitmap, then the object's render
// data is rebuilt as one bitmap-filled rectangle. Until FreeRenderData runs, a false return leaves
// the object's render data as it was.
bool EditText::DrawToBitmap(RasterContext* raster, const RenderState& state) {
  if (raster == nullptr || displayObject == nullptr || displayObject->displayList == nullptr) return false;
  UpdateMatrix();
  if (!Invertible(toDevice)) return false;
  SRect rect = bounds;
  if (flags & (kEditBorder | kEditBackground)) {
    SMatrix::TransformRect(toDevice, recordBounds, &rect);
    // Right and bottom edges are exclusive, so a border line lying on xmax needs one more column:
    // 10..110 becomes 10..111, which is 101 pixels wide.
    if (!rect.IsEmpty()) rect.xmax += 1, rect.ymax += 1;
  }
  if (rect.IsEmpty()) return false;
  // An empty device clip means no limit here, not that nothing is visible.
  if (!raster->deviceClip.IsEmpty()) SRect::Intersect(rect, raster->deviceClip, &rect);
  if (rect.IsEmpty() || rect.Width() <= 0 || rect.Height() <= 0) return false;
  const int32_t width = static_cast<int32_t>(rect.Width()), height = static_cast<int32_t>(rect.Height());

  auto* surface = static_cast<BitmapSurface*>(bitmapSurface);
  // The size compared is that of the clipped rectangle, so a field sliding under the clip edge
  // gets a new bitmap even though its own size is unchanged.
  if (surface == nullptr || surface->width != width || surface->height != height) {
    FreeBitmapDrawing();
    surface = new (std::nothrow) BitmapSurface();
    if (surface == nullptr || !surface->Init(kBitmapDepth32, width, height, nullptr, false)) {
      delete surface;
      return false;
    }
    bitmapSurface = surface;
  }
  surface->Lock();
  if (surface->bits == nullptr) {
    surface->Unlock();
    FreeBitmapDrawing();
    return false;
  }
  // A kept bitmap still holds the previous drawing; zeroing makes every pixel transparent before
  // the new text goes in.
  for (int32_t y = 0; y < height; ++y) std::fill_n(surface->Row(y), size_t(width) * 4, uint8_t{0});
  surface->hasAlpha = 1;

  // Everything moves so that the rectangle's top-left is (0, 0); colours
  // stay untransformed here and the fill applies the transform once.
  DeviceTextTarget target;
  target.bits = surface->bits;
  target.rowBytes = surface->rowBytes;
  target.width = width;
  target.height = height;
  target.format = DeviceTextFormat::k32Premultiplied;
  SRect clip{0, width, 0, height};
  SRect border;
  SMatrix::TransformRect(toDevice, recordBounds, &border);
  SRect::Offset(-rect.xmin, -rect.ymin, &border);
  const SRect savedBounds = bounds;
  const SColorTransform savedTransform = colorTransform;
  // Draw reads the bounds member directly, so it is shifted for the call: with rect.xmin 40,
  // bounds 42..142 become 2..102. Any exit added before the restore below would leave the field
  // displaced.
  if (!bounds.IsEmpty()) SRect::Offset(-rect.xmin, -rect.ymin, &bounds);
  colorTransform.SetIdentity();
  TextPaintRequest request;
  request.plainMemory = &target;
  request.clip = &clip;
  request.raster = raster;
  Draw(&request, &clip, &border);
  bounds = savedBounds;
  colorTransform = savedTransform;
  surface->Unlock();

  // The bitmap as the fill of a rectangle in raster units.
  DisplayObject* o = displayObject;
  // Old records go before the new fill is chained, so that the new fill is not dropped along with
  // them.
  o->FreeRenderData();
  FillRecord* fill = NewFillRecord(raster);
  if (fill == nullptr) return false;
  fill->chain = o->renderRecords;
  o->renderRecords = fill;
  BitmapFillRecord* record = AllocBitmapFillRecord(fill);
  if (record == nullptr) return false;
  record->modeFlags = BitmapFillRecord::kClamped | BitmapFillRecord::kNoSmoothing;
  record->bitmap = surface;
  record->transform = state.colorTransform;
  SMatrix::SetIdentity(&record->matrix, false);
  record->matrix.a = record->matrix.d = 65536;
  // The offset uses the same 65536 scale as a and d: an xmin of 20 gives -1310720, which brings
  // device column 20 to bitmap column 0.
  record->matrix.tx = static_cast<int32_t>(-int64_t{rect.xmin} * 65536);
  record->matrix.ty = static_cast<int32_t>(-int64_t{rect.ymin} * 65536);
  fill->transparent = 1;
  if (raster->surface != nullptr) fill->Prepare();
  // Scaled as a copy and only now, since the matrix offsets above need the unscaled device
  // position.
  SRect units = rect;
  raster->ScaleRect(&units);
  SMatrix identity;
  SMatrix::SetIdentity(&identity, false);
  BuildRectOutline(units, identity, fill, &o->displayList->edgeOwner, &o->edgeList, nullptr);
  return true;
}

}  // namespace vxm
