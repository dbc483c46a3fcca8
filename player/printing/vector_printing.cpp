// Printing a page as vectors: the display tree walked in paint order, every
// shape sent to the printer as paths (solid fills and strokes as they are,
// bitmap and gradient fills rendered into a small image drawn inside their
// path), timeline masks and script masks as clip paths, and everything
// printed opaque. Text fields are drawn through an image of the field, their
// device-font text as text of the printer.
#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/base/utf8.h"
#include "platform/fonts/device_font.h"
#include "platform/fonts/device_text_dc.h"
#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/display/render_state.h"
#include "player/input/edit_text_hooks.h"
#include "player/movie/character.h"
#include "player/player.h"
#include "player/print_job.h"
#include "player/printing/page_printing.h"
#include "player/printing/path_printer.h"
#include "render/display/display_surface.h"
#include "render/display/edge_builder.h"
#include "render/pixels/bitmap_fill.h"
#include "render/pixels/bitmap_surface.h"
#include "render/pixels/pixel_surface.h"
#include "render/raster/fill_record.h"
#include "render/raster/gradient_fill.h"
#include "render/raster/raster_context.h"

namespace vxm {
namespace {

// Deeper subtrees than this are not printed (the walk is recursive).
constexpr int kMaxPrintDepth = 256;
// A fill image shrinks by 2^2 at most first, by 2^6 at most on failure.
constexpr int kFirstFillShift = 2;
constexpr int kLastFillShift = 6;
// Images drawn into a page hold at most this many pixels where they can.
constexpr int64_t kMaxImagePixels = int64_t{1} << 22;

void ConcatInto(const SMatrix& inner, const SMatrix& outer, SMatrix* out) {
  SMatrix a = inner, b = outer;
  SMatrix::Concat(&a, &b, out);
}

// The object's state: its matrix and colour transform inside the parent's.
void ObjectState(const DisplayObject* o, const RenderState& parent, RenderState* out) {
  ConcatInto(o->matrix, parent.matrix, &out->matrix);
  out->colorTransform = parent.colorTransform;
  out->colorTransform.Concat(o->extras().colorTransform);
}

int32_t Width(const SRect& r) { return r.xmax - r.xmin; }
int32_t Height(const SRect& r) { return r.ymax - r.ymin; }

// The object's edges in printer pixels, whatever raster it draws into (a
// bitmap cache keeps its own factor).
void BuildPrintedRenderData(DisplayObject* o, const RenderState& state, bool noStrokes) {
  o->FreeRenderData();
  RasterContext* raster = o->GetRasterContext();
  const int factor = raster != nullptr ? raster->factor : 1;
  if (raster != nullptr) raster->factor = 1;
  o->BuildRenderData(state, nullptr, noStrokes);
  if (raster != nullptr) raster->factor = factor;
}

class VectorPagePrinter {
 public:
  VectorPagePrinter(DisplayList& list, PrintDevice* printer, const SRect& device, bool version8Rules)
      : list_(list), printer_(printer), device_(device), version8Rules_(version8Rules) {}

  void PrintTree(DisplayObject* o, const RenderState& parent, int depth);

 private:
  DisplayObject* PrintClipLayer(DisplayObject* mask, const RenderState& parent, int depth);
  void PrintObject(DisplayObject* o, const RenderState& objectState);
  void PrintChildren(DisplayObject* o, const RenderState& state, int depth);
  void AddMaskEdges(PathPrinter* paths, DisplayObject* mask, const RenderState& parent, FillRecord* marker, int depth);
  void PaintImageFill(DisplayObject* o, const RenderState& state, FillRecord* fill, const SRect& box, bool nonZero);
  void PrintTextField(DisplayObject* o, const RenderState& state);
  // Renders the object into a surface of the box's size >> shift (locked;
  // null when none could be had): draw adds it to the raster, with the
  // object's state moved so that the box's corner is the surface's origin,
  // or, unless moveToBox, as it stands, cut out of a surface reaching from
  // the page's corner (text fields place themselves on the page).
  template <typename Draw>
  PixelSurface* RenderIntoSurface(DisplayObject* o, const RenderState& state, const SRect& box, int shift, int format,
                                  bool moveToBox, Draw draw);

  DisplayList& list_;
  PrintDevice* printer_;
  SRect device_;
  bool version8Rules_;
};

void VectorPagePrinter::PrintTree(DisplayObject* o, const RenderState& parent, int depth) {
  if (depth > kMaxPrintDepth || (o->flags & kObjVisible) == 0) return;
  if ((o->flags & kObjScriptMask) != 0) return;  // a mask is not printed itself
  DisplayObject* mask = o->extras().maskPartner;
  const bool masked = mask != nullptr;
  if (masked) {
    printer_->SaveState();
    RenderState maskParent;
    mask->GetGlobalMatrix(&maskParent, false);
    // The mask's parent's placement on the page; the walk adds the mask's own.
    FillRecord marker(nullptr);
    marker.kind = kFillClipMask;
    PathPrinter paths(printer_);
    AddMaskEdges(&paths, mask, maskParent, &marker, depth);
    paths.EmitPaths(true);
  }
  RenderState state;
  ObjectState(o, parent, &state);
  if (o->character != nullptr) {
    const DisplayObject* printRoot = list_.printRoot;
    if ((printRoot == nullptr || o->IsDescendantOf(printRoot)) && SRect::Overlaps(o->bounds, device_)) {
      PrintObject(o, state);
    }
  }
  PrintChildren(o, state, depth);
  if (masked) printer_->RestoreState();
}

void VectorPagePrinter::PrintChildren(DisplayObject* o, const RenderState& state, int depth) {
  for (DisplayObject* child = o->firstChild; child != nullptr;) {
    if (child->extras().clipDepth != 0) {
      child = PrintClipLayer(child, state, depth + 1);
    } else {
      PrintTree(child, state, depth + 1);
      child = child->next;
    }
  }
}

DisplayObject* VectorPagePrinter::PrintClipLayer(DisplayObject* mask, const RenderState& parent, int depth) {
  const int32_t limit = mask->extras().clipDepth;
  DisplayObject* sibling = mask->next;
  if (depth > kMaxPrintDepth) {
    while (sibling != nullptr && sibling->depth <= limit) sibling = sibling->next;
    return sibling;
  }
  // The mask's shapes and those of its subtree clip the layer, whatever the
  // mask's alpha.
  printer_->SaveState();
  FillRecord marker(nullptr);
  marker.kind = kFillClipMask;
  PathPrinter paths(printer_);
  AddMaskEdges(&paths, mask, parent, &marker, depth);
  paths.EmitPaths(true);
  while (sibling != nullptr && sibling->depth <= limit) {
    if (sibling->extras().clipDepth != 0) {
      sibling = PrintClipLayer(sibling, parent, depth + 1);
    } else {
      PrintTree(sibling, parent, depth + 1);
      sibling = sibling->next;
    }
  }
  printer_->RestoreState();
  return sibling;
}

void VectorPagePrinter::PrintObject(DisplayObject* o, const RenderState& objectState) {
  if (objectState.colorTransform.alphaMul == 0 || o->character == nullptr) return;
  RenderState state(objectState);
  state.colorTransform.alphaMul = 256;
  state.colorTransform.alphaAdd = 0;
  state.colorTransform.Classify();
  if (o->kind() == kCharTextField && o->extras().editText != nullptr) {
    PrintTextField(o, state);
    return;
  }
  BuildPrintedRenderData(o, state, false);
  PathPrinter paths(printer_);
  paths.imageFillPainter = [&](FillRecord* fill, const SRect& box, bool nonZero, PrintColor) {
    PaintImageFill(o, state, fill, box, nonZero);
  };
  paths.AddEdges(o->edgeList);
  paths.EmitPaths(o->extras().clipDepth != 0);
  o->FreeRenderData();
}

void VectorPagePrinter::AddMaskEdges(PathPrinter* paths, DisplayObject* mask, const RenderState& parent,
                                     FillRecord* marker, int depth) {
  if (depth > kMaxPrintDepth) return;
  RenderState state;
  ObjectState(mask, parent, &state);
  BuildPrintedRenderData(mask, state, true);
  for (const RasterEdge* e = mask->edgeList; e != nullptr; e = e->next) {
    PathSegment s;
    s.x0 = e->x0, s.y0 = e->y0, s.cx = e->cx, s.cy = e->cy, s.x1 = e->x1, s.y1 = e->y1;
    s.straight = e->straight != 0;
    s.rule = 2;
    s.fill0 = marker;
    s.fill1 = e->fill1 != nullptr ? marker : nullptr;
    paths->AddSegment(s);
  }
  mask->FreeRenderData();
  for (DisplayObject* child = mask->firstChild; child != nullptr; child = child->next) {
    AddMaskEdges(paths, child, state, marker, depth + 1);
  }
}

// The opaque colour (0xRRGGBB) of a bitmap fill whose bitmap has a palette
// of two entries, one clear and one opaque: such a bitmap prints as that
// colour through a one-bit mask, so that the page shows where it is clear.
bool GetOpaqueColorOfTwoColorBitmap(const FillRecord* fill, uint32_t* colour) {
  if (fill->kind != kFillBitmap) return false;
  const BitmapFillRecord* record = BitmapFillOf(fill);
  const BitmapSurface* bitmap = record != nullptr ? record->bitmap : nullptr;
  if (bitmap == nullptr || bitmap->depthCode > kBitmapDepth8 || bitmap->palette == nullptr ||
      bitmap->palette->count != 2) {
    return false;
  }
  const uint32_t a = bitmap->palette->entries[0], b = bitmap->palette->entries[1];
  if ((a >> 24) == 0 && (b >> 24) == 0xFF) *colour = b & 0xFFFFFF;
  else if ((a >> 24) == 0xFF && (b >> 24) == 0) *colour = a & 0xFFFFFF;
  else return false;
  return true;
}

// Rows of one bit a pixel, the leftmost in the top bit, set where the
// 32-bit surface is fully opaque; top row first.
std::vector<uint8_t> MakeOpacityMask(const PixelSurface* surface, int32_t* rowBytes) {
  *rowBytes = (surface->width + 7) / 8;
  std::vector<uint8_t> mask(size_t(*rowBytes) * size_t(surface->height), 0);
  for (int32_t row = 0; row < surface->height; ++row) {
    const int32_t from = surface->bottomUp ? surface->height - 1 - row : row;
    const uint8_t* pixels = surface->bits + size_t(from) * size_t(surface->rowBytes);
    uint8_t* out = mask.data() + size_t(row) * size_t(*rowBytes);
    for (int32_t col = 0; col < surface->width; ++col) {
      if (pixels[size_t(col) * 4 + 3] == 0xFF) out[col >> 3] |= uint8_t(0x80 >> (col & 7));
    }
  }
  return mask;
}

// A surface of w x h, locked and cleared (paper white when opaque); null
// when none could be had.
PixelSurface* ClearedSurface(int32_t w, int32_t h, int format) {
  if (w < 1 || h < 1) return nullptr;
  auto* pixels = new (std::nothrow) PixelSurface(w, h, format);
  if (pixels == nullptr) return nullptr;
  if (pixels->bits == nullptr || !pixels->Lock()) {
    delete pixels;
    return nullptr;
  }
  std::memset(pixels->bits, format == kFormat24 ? 0xFF : 0, size_t(pixels->rowBytes) * size_t(h));
  return pixels;
}

// The box of a surface as a surface of its own (locked), or null.
PixelSurface* CutOut(PixelSurface* from, const SRect& box) {
  const int32_t w = Width(box), h = Height(box);
  if (box.xmin < 0 || box.ymin < 0 || box.xmax > from->width || box.ymax > from->height) return nullptr;
  PixelSurface* out = ClearedSurface(w, h, from->format);
  if (out == nullptr) return nullptr;
  const int bytes = from->format == kFormat24 ? 3 : 4;
  for (int32_t row = 0; row < h; ++row) {
    const int32_t fromRow = from->bottomUp ? from->height - 1 - (box.ymin + row) : box.ymin + row;
    const int32_t toRow = out->bottomUp ? h - 1 - row : row;
    std::memcpy(out->bits + size_t(toRow) * size_t(out->rowBytes),
                from->bits + size_t(fromRow) * size_t(from->rowBytes) + size_t(box.xmin) * size_t(bytes),
                size_t(w) * size_t(bytes));
  }
  return out;
}

template <typename Draw>
PixelSurface* VectorPagePrinter::RenderIntoSurface(DisplayObject* o, const RenderState& state, const SRect& box,
                                                   int shift, int format, bool moveToBox, Draw draw) {
  if (list_.stage == nullptr || box.xmin < 0 || box.ymin < 0) return nullptr;
  PixelSurface* pixels = moveToBox ? ClearedSurface(Width(box) >> shift, Height(box) >> shift, format)
                                   : ClearedSurface(box.xmax, box.ymax, format);
  if (pixels == nullptr) return nullptr;
  DisplaySurface target(list_.stage->raster.tables, &list_, list_.player);
  target.BindPixels(pixels, true);
  RasterContext& r = target.raster;
  r.BeginFrame(pixels, moveToBox ? nullptr : &box, 1);
  r.ResetBuckets();
  if (!r.rasterClip.IsEmpty()) {
    RenderState moved(state);
    if (moveToBox) {
      SMatrix place;
      if (version8Rules_) {
        SMatrix::SetFloatScale(1.0f / float(1 << shift), 1.0f / float(1 << shift), &place);
      } else {
        SMatrix::SetScale(0x10000 >> shift, 0x10000 >> shift, &place);
      }
      place.tx = -(box.xmin >> shift);
      place.ty = -(box.ymin >> shift);
      ConcatInto(state.matrix, place, &moved.matrix);
    }
    // The object's printed render data stays aside while it draws here.
    DisplaySurface* ownSurface = o->surface;
    RasterEdge* printEdges = o->edgeList;
    FillRecord* printFills = o->renderRecords;
    o->edgeList = nullptr;
    o->renderRecords = nullptr;
    o->surface = &target;
    const bool vectorOutput = list_.edgeOwner.vectorOutput;
    list_.edgeOwner.vectorOutput = false;
    RasterContext* current = list_.raster;
    list_.raster = &r;
    r.backgroundFromTarget = 1;
    draw(r, moved);
    r.PaintBands();
    r.ResetBuckets();
    o->FreeRenderData();
    list_.raster = current;
    list_.edgeOwner.vectorOutput = vectorOutput;
    o->surface = ownSurface;
    o->edgeList = printEdges;
    o->renderRecords = printFills;
  }
  if (moveToBox) return pixels;
  PixelSurface* cut = CutOut(pixels, box);
  pixels->Unlock();
  delete pixels;
  return cut;
}

void VectorPagePrinter::PaintImageFill(DisplayObject* o, const RenderState& state, FillRecord* fill,
                                       const SRect& pathBox, bool nonZero) {
  // Only the part on the page is drawn.
  SRect box;
  SRect::Intersect(pathBox, device_, &box);
  if (box.IsEmpty() || Width(box) < 1 || Height(box) < 1) return;
  int shift = kFirstFillShift;
  if (fill->kind == kFillBitmap) {
    const BitmapFillRecord* bitmap = BitmapFillOf(fill);
    const int32_t bw = bitmap != nullptr && bitmap->bitmap != nullptr ? bitmap->bitmap->width : 0;
    const int32_t bh = bitmap != nullptr && bitmap->bitmap != nullptr ? bitmap->bitmap->height : 0;
    while (shift > 0 && ((Width(box) >> shift) < bw || (Height(box) >> shift) < bh)) --shift;
  }
  while (shift < kLastFillShift && int64_t(Width(box) >> shift) * (Height(box) >> shift) > kMaxImagePixels) ++shift;
  const uint32_t order = fill->key & 0xFFFF;
  const auto draw = [&](RasterContext& r, const RenderState& moved) {
    o->BuildRenderData(moved, nullptr, true);
    FillRecord* copy = nullptr;
    for (FillRecord* f = o->renderRecords; f != nullptr; f = f->chain) {
      if ((f->key & 0xFFFF) == order && f->kind == fill->kind) copy = f;
    }
    if (copy == nullptr) return;
    if (copy->kind == kFillGradient) {
      // Printed gradients are opaque.
      if (GradientRecord* g = GradientOf(copy); g != nullptr) {
        for (int i = 0; i < g->stops.count && i < kGradientMaxStops; ++i) g->stops.colors[i].alpha = 255;
      }
      copy->transparent = 0;
    }
    RasterEdge* sides = BuildRectSides(&list_.edgeOwner, copy, r.rasterClip);
    if (sides == nullptr) return;
    FillRecord* rest = copy->chain;
    copy->chain = nullptr;
    r.AddObject(sides, copy, nullptr, nullptr);
    r.PaintBands();
    r.ResetBuckets();
    copy->chain = rest;
    FreeEdgeChain(&list_.edgeOwner, sides);
  };
  uint32_t opaque = 0;
  const bool twoColour = GetOpaqueColorOfTwoColorBitmap(fill, &opaque);
  PixelSurface* image = nullptr;
  for (int s = shift; image == nullptr && s <= kLastFillShift; s = s < kFirstFillShift ? kFirstFillShift + 1 : s + 1) {
    image = RenderIntoSurface(o, state, box, s, twoColour ? kFormat32Alpha : kFormat24, true, draw);
  }
  if (image == nullptr) return;
  if (twoColour) {
    int32_t rowBytes = 0;
    const std::vector<uint8_t> mask = MakeOpacityMask(image, &rowBytes);
    printer_->PaintMaskInPath(mask.data(), rowBytes, image->width, image->height, box, nonZero, uint8_t(opaque >> 16),
                              uint8_t(opaque >> 8), uint8_t(opaque));
  } else {
    printer_->DrawSurfaceInPath(image, box, nonZero);
  }
  image->Unlock();
  delete image;
}

// The device text of a printed field, kept while the field draws its box
// into an image and printed as text over that image.
class PrintedText : public DeviceTextSink {
 public:
  void Text(const uint16_t* codes, int count, int64_t x, int64_t y, const DeviceFont& font, uint32_t rgb,
            const DeviceTextRect& clip) override {
    const size_t bytes = Utf16ToUtf8Bytes(codes, size_t(count), nullptr, 0);
    if (bytes == 0 || runs_.size() >= kMaxRuns) return;
    Run run;
    run.utf8.resize(bytes + 1);
    Utf16ToUtf8Bytes(codes, size_t(count), reinterpret_cast<uint8_t*>(run.utf8.data()), run.utf8.size());
    run.utf8.resize(bytes);
    run.family = font.family();
    run.bold = font.bold();
    run.italic = font.italic();
    run.size = font.emPixels();
    run.x = int32_t(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX));
    run.y = int32_t(std::clamp<int64_t>(y, INT32_MIN, INT32_MAX));
    run.rgb = rgb;
    run.clip = SRect{clip.left, clip.right, clip.top, clip.bottom};
    runs_.push_back(std::move(run));
  }
  // Each run inside its clip, moved by (dx, dy) onto the page.
  void PrintOn(PrintDevice* printer, int32_t dx, int32_t dy) const {
    for (const Run& r : runs_) {
      printer->SaveState();
      printer->IntersectClip(SRect{r.clip.xmin + dx, r.clip.xmax + dx, r.clip.ymin + dy, r.clip.ymax + dy});
      printer->DrawText(r.utf8.c_str(), r.family.c_str(), r.bold, r.italic, r.size, r.x + dx, r.y + dy,
                        uint8_t(r.rgb >> 16), uint8_t(r.rgb >> 8), uint8_t(r.rgb));
      printer->RestoreState();
    }
  }

 private:
  static constexpr size_t kMaxRuns = 4096;
  struct Run {
    std::string utf8, family;
    bool bold = false, italic = false;
    int32_t size = 0, x = 0, y = 0;
    uint32_t rgb = 0;
    SRect clip;
  };
  std::vector<Run> runs_;
};

void VectorPagePrinter::PrintTextField(DisplayObject* o, const RenderState& state) {
  SRect box = o->bounds;
  SRect::Intersect(box, device_, &box);
  if (box.IsEmpty() || Width(box) < 1 || Height(box) < 1) return;
  // The field draws itself from the page's corner: a field that far out is
  // not printed.
  if (int64_t(box.xmax) * box.ymax > kMaxImagePixels * 4) return;
  void* field = o->extras().editText;
  // Device fonts become printer text; the field's box and embedded outlines
  // stay in the image.
  PrintedText text;
  DeviceTextSink* previous = SetDeviceTextSink(&text);
  PixelSurface* image = RenderIntoSurface(o, state, box, 0, kFormat32Alpha, false, [&](RasterContext& r, const RenderState& moved) {
    RenderEditTextObject(field, &r, moved, nullptr, nullptr, true);
  });
  SetDeviceTextSink(previous);
  if (image == nullptr) return;
  printer_->StretchSurface(image, box);
  image->Unlock();
  delete image;
  text.PrintOn(printer_, 0, 0);
}

}  // namespace

void PrintObjectAsVectors(Player& player, DisplayObject* shown, PrintDevice* printer, const SRect& area,
                          const SRect& page, const SRect& device) {
  DisplayList& list = player.displayList();
  if (shown == nullptr || area.IsEmpty() || list.root == nullptr) return;
  list.edgeOwner.vectorOutput = true;
  list.FreeAllRenderData();
  list.SetObjectView(shown, area, page, 0);
  list.FlushPendingUpdates();
  // The stage colour (red in the low byte), opaque; the paper where the
  // stage has none.
  const uint32_t colour = list.backgroundColor;
  const PrintColor paper = UnpremultiplyColor(
      PrintColor{colour >> 16 & 0xFF, colour >> 8 & 0xFF, colour & 0xFF, colour >> 24 & 0xFF});
  if (paper.alpha != 0) printer->FillRect(device, uint8_t(paper.red), uint8_t(paper.green), uint8_t(paper.blue));
  printer->SaveState();
  printer->IntersectClip(page);
  list.printRoot = shown;
  RenderState base;
  base.matrix = list.stageMatrix;
  base.colorTransform = list.stageColorTransform;
  VectorPagePrinter pagePrinter(list, printer, device, player.Version8RulesApply());
  pagePrinter.PrintTree(list.root, base, 0);
  list.printRoot = nullptr;
  list.edgeOwner.vectorOutput = false;
  list.FreeAllRenderData();
  printer->RestoreState();
}

}  // namespace vxm
