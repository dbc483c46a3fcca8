/*
 * Gathers the edges and fills of objects for a bound surface, then walks the rows they cover and
 * paints them. BeginFrame fixes the target, clip and factor, ResetBuckets empties the tables sized
 * from them, AddObject and OpenLayer stack objects in painting order, and Finish paints and
 * empties the tables again. While rows are scanned, edge records, run records and row tables come
 * from pools held by the context, which later rows and passes reuse. Rows are raster units, so one
 * device pixel row is factor consecutive rows.
 */
#include "render/raster/raster_context.h"

#include <algorithm>
#include <cstring>

#include "core/memory/mem_alloc.h"
#include "core/memory/page_heap.h"
#include "platform/system/sanitizer.h"
#include "render/pixels/row_readers.h"
#include "render/raster/fill_record.h"
#include "render/raster/layer_stack.h"
#include "render/raster/raster_edge.h"
#include "render/raster/raster_bands.h"
#include "render/raster/raster_memory.h"
#include "render/raster/raster_run.h"

namespace vxm {

namespace {
PageHeap* EdgePageHeap() {
  InitMemory();
  return ProcessPageHeap();
}
}  // namespace

RasterContext::RasterContext(RasterTables* t)
    : tables(t ? t : SharedRasterTables()), edgeAllocator(EdgePageHeap(), sizeof(ActiveEdge)) {
  if (!tables->built) BuildRasterTables(tables);
  runBlocks = static_cast<RasterRun**>(RasterAlloc(sizeof(RasterRun*) * kRunBlockCount));
  // A null slot means a block not allocated yet; AllocRunFromNewBlock and FreeRunBlocks both rely
  // on it.
  if (runBlocks) std::memset(runBlocks, 0, sizeof(RasterRun*) * kRunBlockCount);
  rasterClip.SetEmpty();
  deviceClip.SetEmpty();
  // An anchor linked to itself is the empty ring.
  fillsBelow.next = fillsBelow.prev = &fillsBelow;
}

RasterContext::~RasterContext() {
  delete bands_;
  RasterFree(buckets);
  RasterFree(errorBuffer);
  // Walks runBlocks, so it has to come before that array is freed.
  FreeRunBlocks();
  RasterFree(runBlocks);
  FreeActiveEdgeArray();
}

void RasterContext::FreeActiveEdgeArray() {
  // The allocation starts at the sentinel entry, one before the address kept in activeEdges.
  if (activeEdges) RasterFree(activeEdges - 1);
  activeEdges = nullptr;
}

// Retired records stay with the context rather than go back to the
// allocator, whose bookkeeping would cost more than the scan's use of them;
// they are poisoned in between, as the allocator's free items are.
ActiveEdge* RasterContext::TakeActiveEdge() {
  ActiveEdge* e = retiredEdges;
  if (!e) return static_cast<ActiveEdge*>(edgeAllocator.AllocItem());
  UnpoisonMemory(e, sizeof(ActiveEdge));
  // The link lies in the record's first word, readable only after the unpoisoning above;
  // ReturnActiveEdge likewise writes it before poisoning.
  std::memcpy(&retiredEdges, e, sizeof retiredEdges);
  return e;
}

void RasterContext::ReturnActiveEdge(ActiveEdge* e) {
  std::memcpy(e, &retiredEdges, sizeof retiredEdges);
  retiredEdges = e;
  PoisonMemory(e, sizeof(ActiveEdge));
}

bool RasterContext::GrowActiveEdges(int count) {
  if (count > kActiveEdgeLimit) return false;
  // Doubles, but never below the request or 256: a capacity of 256 asked for 257 becomes 512,
  // asked for 2000 becomes 2000.
  const int capacity = std::clamp(2 * activeEdgeCapacity, std::max(count, 256), kActiveEdgeLimit);
  // One entry more, before the first: the edge left of every edge.
  auto* grown = static_cast<ActiveEdge**>(RasterAlloc(sizeof(ActiveEdge*) * (size_t(capacity) + 1)));
  if (!grown) return false;
  grown[0] = const_cast<ActiveEdge*>(&kLeftOfEveryEdge);
  if (activeEdgeCount > 0) std::memcpy(grown + 1, activeEdges, sizeof(ActiveEdge*) * size_t(activeEdgeCount));
  FreeActiveEdgeArray();
  activeEdges = grown + 1;
  activeEdgeCapacity = capacity;
  return true;
}

// Records of sampled curves point into rowTables, so the records and their tables are given up
// together.
void RasterContext::ReleaseActiveEdges() {
  edgesSorted = false;
  for (int i = 0; i < activeEdgeCount; ++i) ReturnActiveEdge(activeEdges[i]);
  activeEdgeCount = 0;
  rowTables.Reset();
}

void RasterContext::FreeRunBlocks() {
  if (runBlocks)
    for (int i = 0; i < kRunBlockCount; ++i) {
      RasterFree(runBlocks[i]);
      runBlocks[i] = nullptr;
    }
  // A full index with no block makes the inline test in AllocRun fail, so the next request goes to
  // AllocRunFromNewBlock, which starts at slot 0.
  runIndex = kRunsPerBlock;
  runBlock = nullptr;
  runBlockIndex = -1;
  runList = runCursor = nullptr;
}

RasterRun* RasterContext::AllocRunFromNewBlock() {
  // A row may hold at most kRunBlockCount blocks of runs; a failed block
  // leaves the allocator where it was so later requests fail as well.
  if (!runBlocks || runBlockIndex + 1 >= kRunBlockCount) return nullptr;
  RasterRun*& slot = runBlocks[runBlockIndex + 1];
  // Blocks filled by earlier rows are still in their slots and are used again; memory is taken
  // only when a row needs more blocks than any row before it.
  if (!slot) slot = static_cast<RasterRun*>(RasterAlloc(sizeof(RasterRun) * kRunsPerBlock));
  if (!slot) return nullptr;
  ++runBlockIndex;
  runBlock = slot;
  runIndex = 0;
  return &runBlock[runIndex++];
}

void RasterContext::BeginFrame(PixelSurface* s, const SRect* clip, int f) {
  if (f != 0) factor = f;
  if (s && s->bits && IsSupportedFactor(factor)) {
    surface = s;
    colorTable = s->colorTable;
    bottomUp = s->bottomUp;
    bits = s->bits;
    stride = s->rowBytes;
    format = s->format;
    height = s->height;
    xOffset = 0;
    backgroundReader = tables->readers[format];
    spanWriter = gRasterMmxFlag ? tables->mmxSpanWriters[format] : tables->spanWriters[format];
    paletteMapper = tables->paletteMappers[ditherMode < 3 ? ditherMode : 0];
    SRect::FromPoints(0, 0, s->width, s->height, &deviceClip);
    if (clip) SRect::Intersect(deviceClip, *clip, &deviceClip);
  } else {
    // Without pixels nothing can be scanned; nor at a factor whose rows
    // the resolver cannot fold (the frame is refused).
    surface = nullptr;
    colorTable = nullptr;
    bits = nullptr;
    format = kFormatNone;
    deviceClip.SetEmpty();
  }
  if (deviceClip.IsEmpty() || deviceClip.xmin >= deviceClip.xmax || deviceClip.ymin >= deviceClip.ymax) {
    rasterClip.SetEmpty();
    bucketCount = 0;
    return;
  }
  rasterClip = deviceClip;
  ScaleRect(&rasterClip);
  // One bucket more than the rows scanned: a clip of pixel rows 10 to 20 at factor 4 gives raster
  // rows 40 to 80 and 41 buckets.
  int count = rasterClip.ymax - rasterClip.ymin + 1;
  bucketCount = count < 1 ? 0 : count;
}

void RasterContext::ResetBuckets() {
  if (bucketCount > bucketCapacity) {
    RasterFree(buckets);
    buckets = static_cast<RasterEdge**>(RasterAlloc(sizeof(RasterEdge*) * size_t(bucketCount)));
    bucketCapacity = buckets ? bucketCount : 0;
  }
  if (buckets) std::memset(buckets, 0, sizeof(RasterEdge*) * size_t(std::min(bucketCount, bucketCapacity)));
  if (!buckets || bucketCount > bucketCapacity) {
    // Without a table no edge can be filed.
    RasterFree(buckets);
    buckets = nullptr;
    bucketCapacity = 0;
  }
  ReleaseActiveEdges();
  ClearActiveFills();
  // An empty range: until an edge narrows it, the first row lies far past the last.
  edgeMinY = 0x7FFFFFFF;
  edgeMaxY = 0;
  edgesAdded = 0;
  layerCounter = 0;
  nothingToPaint = 1;
}

// Each link is read before it is cleared. The list from fillHead ends at null, the ring below the
// opaque fill at its anchor, hence two loops.
void RasterContext::ClearActiveFills() {
  for (FillRecord* f = fillHead; f;) {
    FillRecord* next = f->next;
    f->next = f->prev = nullptr;
    f->inside = 0;
    f = next;
  }
  for (FillRecord* f = fillsBelow.next; f && f != &fillsBelow;) {
    FillRecord* next = f->next;
    f->next = f->prev = nullptr;
    f->inside = 0;
    f->belowOpaque = 0;
    f = next;
  }
  fillHead = fillTail = nullptr;
  fillsBelow.next = fillsBelow.prev = &fillsBelow;
  firstOpaqueFill = nullptr;
  firstOpaqueKey = -1;
}

void RasterContext::AddObject(RasterEdge* edges, FillRecord* fills, FillRecord* clipMaskChain,
                              LayerStack* layerStack) {
  if (fills) {
    // An object whose fills are all solid with zero alpha is dropped whole: no edges are filed and
    // no layer number is used up. A null chain is not dropped.
    bool allClear = true;
    for (FillRecord* f = fills; f && allClear; f = f->chain)
      allClear = f->kind == kFillSolid && f->colour.Alpha() == 0;
    if (allClear) return;
  }
  InsertEdges(edges);
  if (layerStack && layerStack->count > 0) layerStack->layerNumbers[layerStack->count - 1] = uint16_t(layerCounter >> 16);
  for (FillRecord* f = fills; f; f = f->chain) {
    // The low half of the key stays and the high half becomes the object's number: key 5 with a
    // counter of 0x30000 gives 0x30005.
    f->key = (f->key & 0xFFFF) | layerCounter;
    f->clipMaskChain = clipMaskChain;
    if (f->layers) {
      f->layers->FreeBuffers();
      RasterFree(f->layers);
      f->layers = nullptr;
    }
    if (!layerStack) continue;
    // This changes the caller's stack, not a copy.
    if ((layerStack->count == 0 || layerStack->modes[layerStack->count - 1] != kBlendNormal) &&
        layerStack->count < LayerStack::kMaxLevels)
      layerStack->Push(kBlendNormal, uint16_t(layerCounter >> 16));
    // Each fill owns its copy, since the next AddObject with that fill frees it. RasterAlloc runs
    // no constructor, so Clear comes before CopyFrom.
    auto* copy = static_cast<LayerStack*>(RasterAlloc(sizeof(LayerStack)));
    if (copy) {
      copy->Clear();
      copy->CopyFrom(*layerStack);
    }
    f->layers = copy;
    // GatherVisible stops at a fill that is not transparent and asks for the background only past
    // that test, so a layered fill has to count as transparent.
    f->transparent = 1;
    ChooseLayeredFunctions(f);
  }
  layerCounter += 0x10000;
}

void RasterContext::OpenLayer(LayerStack* layerStack) {
  if (layerStack && layerStack->count > 0) layerStack->layerNumbers[layerStack->count - 1] = uint16_t(layerCounter >> 16);
  layerCounter += 0x10000;
}

void RasterContext::SetRow(int y) {
  // Bottom-up surfaces count from the far end: with a height of 100, row 0 is stored as row 99.
  // The product is 64-bit so large surfaces do not overflow it.
  row = bits + int64_t(bottomUp ? height - 1 - y : y) * stride;
  rowY = y;
  if (errorBuffer) {
    // The row that gathered errors for the next line becomes the current one, so this must be
    // called once per row, in order.
    std::swap(errorRow, nextErrorRow);
    std::memset(nextErrorRow, 0, sizeof(int32_t) * size_t(errorRowEntries));
  }
}

void RasterContext::PaintBands() {
  if (!surface || bucketCount == 0 || !IsSupportedFactor(factor)) return;
  backgroundReader = backgroundFromTarget ? tables->readers[format] : ReadBlankRow;
  paletteMapper = tables->paletteMappers[ditherMode < 3 ? ditherMode : 0];
  const int m = factor - 1;
  // Widened to whole pixel rows: at factor 4, edges from 10 to 13 scan rows 8 up to, but not
  // including, 16. The clip bounds are already multiples of the factor.
  const int y0 = std::max(rasterClip.ymin, edgeMinY & ~m);
  const int y1 = std::min<int64_t>(rasterClip.ymax, (int64_t(edgeMaxY) + m) & ~int64_t(m));
  lastPassBands = 1;
  if (!PaintBandsInParallel(y0, y1)) ScanRows(y0, y1, true);
  FreeRunBlocks();
  ReleaseActiveEdges();
  RasterFree(errorBuffer);
  errorBuffer = errorRow = nextErrorRow = nullptr;
}

void RasterContext::ScanRows(int from, int to, bool service) {
  const int m = factor - 1;
  for (int y = from; y < to; ++y) {
    currentY = y;
    AddNewEdges(y);
    SortActiveEdges();
    CrossScanline(y);
    // True on the last sub-row of a pixel, rows 3, 7, 11 at factor 4. The run records are recycled
    // afterwards, while their blocks stay allocated.
    if (factor > 1 && (y & m) == m) {
      ResolveRow(y);
      runIndex = kRunsPerBlock;
      runBlock = nullptr;
      runBlockIndex = -1;
    }
    if (service && (y & 31) == 0 && tables->serviceDuringScan) tables->serviceDuringScan(tables->serviceOwner);
  }
}

// Must bring edges in and sort them just as ScanRows does, so that a scan can carry on from row
// to.
void RasterContext::StepRows(int from, int to) {
  for (int y = from; y < to; ++y) {
    currentY = y;
    AddNewEdges(y);
    SortActiveEdges();
    AdvanceActiveEdges(y, false);
    if ((y & 31) == 0 && tables->serviceDuringScan) tables->serviceDuringScan(tables->serviceOwner);
  }
}

void RasterContext::Finish() {
  if (!edgesAdded) return;
  // Edges without anything to paint are still cleared out by the reset.
  if (!nothingToPaint) PaintBands();
  ResetBuckets();
  // Later passes composite over what this one left in the target.
  backgroundFromTarget = 1;
}

void RasterContext::ScalePoint(SPoint* p) const {
  p->x *= factor;
  p->y *= factor;
}

void RasterContext::UnscalePoint(SPoint* p) const {
  // Shifts round down where division would round toward zero: at factor 4, 7 becomes 1 and -1
  // stays -1.
  int s = factor == 4 ? 2 : factor == 2 ? 1 : 0;
  p->x >>= s;
  p->y >>= s;
}

void RasterContext::ScaleRect(SRect* r) const {
  r->xmin *= factor;
  r->xmax *= factor;
  r->ymin *= factor;
  r->ymax *= factor;
}

// Undoes ScaleRect exactly; bounds off the pixel grid round down on all four sides.
void RasterContext::UnscaleRect(SRect* r) const {
  int s = factor == 4 ? 2 : factor == 2 ? 1 : 0;
  r->xmin >>= s;
  r->xmax >>= s;
  r->ymin >>= s;
  r->ymax >>= s;
}

}  // namespace vxm

namespace vxm {

void RasterContext::UnscaleMatrix(const SMatrix& source, SMatrix* destination) const {
  *destination = source;
  if (factor == 1) return;
  SMatrix scale;
  if (version8Rules) SMatrix::SetFloatScale(1.0f / float(factor), 1.0f / float(factor), &scale);
  else SMatrix::SetScale(65536 / factor, 65536 / factor, &scale);
  SMatrix copy = source;
  SMatrix::Concat(&copy, &scale, destination);
}

void RasterContext::UnscaleMatrixInPlace(SMatrix* matrix) const {
  if (factor == 1) return;
  // The source is read again after the destination is written, so the two are kept apart.
  SMatrix copy = *matrix;
  UnscaleMatrix(copy, matrix);
}

}  // namespace vxm
