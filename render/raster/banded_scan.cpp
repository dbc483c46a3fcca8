// Banded rendering of large anti-aliased frames: every thread first works
// out a share of the row tables of the frame's curves; then the calling
// thread steps the active edges down the frame, in lanes, and hands each
// band a copy of them at its first row; the bands, each with its own
// context and copies of the fills, cross and resolve their rows on the
// worker pool. Every band row sees the
// active edges in the order and at the positions a single pass gives them,
// so the pixels are those of a single pass.
#include <algorithm>
#include <cstring>

#include "render/pixels/bitmap_fill.h"
#include "render/raster/glyph_fill.h"
#include "render/raster/layer_stack.h"
#include "render/raster/raster_bands.h"
#include "render/raster/raster_context.h"
#include "render/raster/raster_edge.h"
#include "render/raster/raster_memory.h"
#include "render/raster/raster_worker_pool.h"

namespace vxm {

namespace {

// A band can draw a fill from a copy when what the scan changes lives in the
// record itself (the active-fill links, the inside count and the point
// colour cache) and the rest is only read while rows are drawn: solid
// colours, gradients (the record and its ramp), bitmaps (the locked pixels
// and colour table; not a source object that makes pixels on request) and
// clip masks, inside blend layers or not (a copy has its own layer stack,
// whose level and lookup tables the compositors change). Glyph fills step
// their rows through a state of their own in each band.
bool CopyableFill(const FillRecord* f) {
  switch (f->kind) {
    case kFillSolid:
    case kFillGradient:
    case kFillClipMask:
    case kFillGlyphChannels:
    case kFillGlyphSingle: return true;
    case kFillBitmap: {
      const BitmapFillRecord* r = BitmapFillOf(f);
      return !r || !r->bitmap || r->bitmap->depthCode != kBitmapDepthSource;
    }
    default: return false;
  }
}

bool IsGlyphFill(const FillRecord* f) { return f->kind == kFillGlyphChannels || f->kind == kFillGlyphSingle; }

// The band starts, as pixel-row offsets into the pass's rows, nearest the
// even split that glyph fills allow (a band must not start inside a row of
// glyphs); fewer bands when the glyphs leave too few places.
std::vector<int> SplitRows(const std::vector<FillRecord*>& glyphFills, int firstRow, int rows, int count) {
  std::vector<int> starts{0};
  std::vector<int32_t> marks(size_t(rows) + 1, 0);
  for (FillRecord* f : glyphFills) GlyphStateOf(f)->MarkUnsplittableRows(firstRow, rows, marks.data());
  std::vector<uint8_t> blocked(size_t(rows), 0);
  for (int r = 0, depth = 0; r < rows; ++r) blocked[size_t(r)] = (depth += marks[size_t(r)]) > 0;
  for (int k = 1; k < count; ++k) {
    const int even = int(int64_t(rows) * k / count);
    int chosen = -1;
    for (int d = 0; chosen < 0 && (even - d > starts.back() || even + d < rows); ++d) {
      if (even - d > starts.back() && !blocked[size_t(even - d)]) chosen = even - d;
      else if (even + d < rows && even + d > starts.back() && !blocked[size_t(even + d)]) chosen = even + d;
    }
    if (chosen < 0) break;
    starts.push_back(chosen);
  }
  return starts;
}

void WaitForBandsBefore(void* gate, int32_t band) {
  RasterBands& b = *static_cast<RasterBands*>(gate);
  std::unique_lock<std::mutex> guard(b.lock);
  b.ready.wait(guard, [&] { return b.finishedBefore(band); });
}

// Empties a band's active fills without touching the fills (the copies of
// an earlier pass may be gone).
void ForgetActiveFills(RasterContext* c) {
  c->fillHead = c->fillTail = c->firstOpaqueFill = nullptr;
  c->fillsBelow.next = c->fillsBelow.prev = &c->fillsBelow;
  c->firstOpaqueKey = -1;
}

void FreeLayers(FillRecord* f) {
  if (!f->layers) return;
  f->layers->FreeBuffers();
  RasterFree(f->layers);
  f->layers = nullptr;
}

// The copy borrows the kind data (a bitmap's is copied once the copy exists):
// it is neither prepared nor released through the copy. Its clip-mask chain is set once every copy exists.
// False when its layer stack cannot be had.
bool CopyFill(const FillRecord& from, FillRecord* to) {
  to->colour = from.colour;
  to->key = from.key;
  to->cacheKey = from.cacheKey;
  to->next = to->prev = nullptr;
  to->clipMaskChain = nullptr;
  FreeLayers(to);
  if (from.layers) {
    to->layers = static_cast<LayerStack*>(RasterAlloc(sizeof(LayerStack)));
    if (!to->layers) return false;
    to->layers->Clear();
    to->layers->CopyFrom(*from.layers);
    for (int i = 0; i < from.layers->count; ++i)
      if (!from.layers->transforms[i] != !to->layers->transforms[i]) return false;  // a level's transform was lost
  }
  to->inside = 0;
  to->belowOpaque = 0;
  to->transparent = from.transparent;
  to->kind = from.kind;
  to->prepared = 0;
  to->hasPattern = from.hasPattern;
  to->paint = from.paint;
  to->pixel = from.pixel;
  to->kindData = from.kindData;
  to->freeKindData = nullptr;
  std::memcpy(to->pattern, from.pattern, sizeof to->pattern);
  return true;
}

}  // namespace

void BandFillTable::Clear() {
  std::fill(keys_.begin(), keys_.end(), nullptr);
  fills_.clear();
}

size_t BandFillTable::Slot(const FillRecord* fill) const {
  const uint64_t h = (uint64_t(reinterpret_cast<uintptr_t>(fill)) >> 6) * 0x9E3779B97F4A7C15ull;
  return size_t(h >> 32) & (keys_.size() - 1);
}

void BandFillTable::Grow() {
  const size_t size = keys_.empty() ? 256 : keys_.size() * 2;
  keys_.assign(size, nullptr);
  values_.assign(size, 0);
  for (size_t i = 0; i < fills_.size(); ++i) {
    size_t slot = Slot(fills_[i]);
    while (keys_[slot]) slot = (slot + 1) & (size - 1);
    keys_[slot] = fills_[i];
    values_[slot] = int(i);
  }
}

bool BandFillTable::Add(FillRecord* fill) {
  if (!CopyableFill(fill)) return false;
  if ((fills_.size() + 1) * 2 > keys_.size()) Grow();
  size_t slot = Slot(fill);
  while (keys_[slot]) {
    if (keys_[slot] == fill) return true;
    slot = (slot + 1) & (keys_.size() - 1);
  }
  keys_[slot] = fill;
  values_[slot] = int(fills_.size());
  fills_.push_back(fill);
  return true;
}

int BandFillTable::IndexOf(const FillRecord* fill) const {
  if (keys_.empty()) return -1;
  for (size_t slot = Slot(fill); keys_[slot]; slot = (slot + 1) & (keys_.size() - 1))
    if (keys_[slot] == fill) return values_[slot];
  return -1;
}

RasterBands::RasterBands() = default;
RasterBands::~RasterBands() {
  // The contexts only borrowed the owner's buckets.
  for (auto& c : contexts) c->buckets = nullptr;
}

FillRecord* RasterContext::BandFill(FillRecord* fill) const {
  if (!fill) return nullptr;
  const int i = bandFillTable->IndexOf(fill);
  return i < 0 ? nullptr : bandFillCopies[i];
}

bool RasterContext::PaintBandsInParallel(int y0, int y1) {
  const int threads = std::min(bandThreads, RasterWorkerPool::kMaxThreads);
  if (threads < 2 || factor < 2 || bandFillTable || !buckets || errorBuffer) return false;
  if (format < kFormat555 || format > kFormat32Alpha) return false;
  const int rows = (y1 - y0) / factor;
  if (int64_t(rows) * (deviceClip.xmax - deviceClip.xmin) < int64_t(bandMinimumPixels)) return false;
  const int count = std::min(2 * threads, rows / kBandMinimumRows);
  if (count < 2) return false;
  if (!PrepareBands(y0, y1, count)) {
    for (FillRecord* fill : bands_->glyphFills) GlyphStateOf(fill)->EndBands(false);
    bands_->glyphFills.clear();
    return false;
  }
  bands_->callerThread = std::this_thread::get_id();
  PrepareCurveTables(y0, y1, threads);
  const bool ran =
      RasterWorkerPool::Shared().Run(bands_->tableTasks + bands_->count, threads, RunBandTask, StepToBandStarts, this);
  ForgetCurveTables();
  ReturnFillCaches(ran);
  if (!ran) return false;
  lastPassBands = bands_->count;
  return true;
}

void RasterContext::ReturnFillCaches(bool ran) {
  RasterBands& b = *bands_;
  for (FillRecord* fill : b.glyphFills) GlyphStateOf(fill)->EndBands(ran);
  b.glyphFills.clear();
  for (int i = 0; i < b.table.size(); ++i) {
    FillRecord* fill = b.table.At(i);
    const uint32_t startKey = fill->cacheKey;
    for (int k = 0; k < b.count; ++k) {
      FillRecord* copy = b.clonePointers[size_t(k)][size_t(i)];
      // The last band that refreshed the point colour leaves it as one pass would.
      if (ran && fill->kind != kFillSolid && copy->cacheKey != startKey) {
        fill->cacheKey = copy->cacheKey;
        fill->colour = copy->colour;
      }
      copy->kindData = nullptr;
      FreeLayers(copy);
    }
  }
}

bool RasterContext::PrepareBands(int y0, int y1, int count) {
  if (!bands_) bands_ = new RasterBands;
  RasterBands& b = *bands_;
  b.table.Clear();
  for (int i = 0; i < bucketCount; ++i)
    for (RasterEdge* e = buckets[i]; e; e = e->bucketLink)
      if ((e->fill0 && !b.table.Add(e->fill0)) || (e->fill1 && !b.table.Add(e->fill1))) return false;
  // The masks of the fills' clip chains, whose edges may all lie elsewhere
  // (the table grows as their own chains are added).
  for (int i = 0; i < b.table.size(); ++i) {
    FillRecord* mask = b.table.At(i)->clipMaskChain;
    if (mask && mask != kClipMaskChainEnd && !b.table.Add(mask)) return false;
  }
  const int fills = b.table.size();
  b.count = 0;
  for (auto& pointers : b.clonePointers) pointers.clear();
  b.glyphFills.clear();
  for (int i = 0; i < fills; ++i)
    if (IsGlyphFill(b.table.At(i)) && GlyphStateOf(b.table.At(i))) b.glyphFills.push_back(b.table.At(i));
  const int rows = (y1 - y0) / factor;
  const int firstRow = y0 / factor;
  const std::vector<int> split = SplitRows(b.glyphFills, firstRow, rows, count);
  count = int(split.size());
  // Too few places between rows of glyphs (tightly set text): a band of
  // more than half the rows gains too little over one pass.
  int largest = rows - split.back();
  for (size_t k = 1; k < split.size(); ++k) largest = std::max(largest, split[k] - split[k - 1]);
  if (count < 2 || (!b.glyphFills.empty() && 2 * largest > rows)) {
    b.glyphFills.clear();
    return false;
  }
  while (int(b.contexts.size()) < count) {
    b.contexts.push_back(std::make_unique<RasterContext>(tables));
    b.clones.emplace_back();
    b.clonePointers.emplace_back();
    b.bitmapCopies.emplace_back();
  }
  b.owner = this;
  b.readyCount = 0;
  b.finished.assign(size_t(count), 0);
  b.starts.resize(size_t(count) + 1);
  b.bandRows.resize(size_t(count));
  for (int k = 0; k < count; ++k) {
    b.starts[size_t(k)] = y0 + factor * split[size_t(k)];
    b.bandRows[size_t(k)] = firstRow + split[size_t(k)];
  }
  b.starts[size_t(count)] = y1;
  GlyphBandPass pass;
  pass.firstRow = firstRow;
  pass.lastRow = firstRow + rows - 1;
  pass.bandRows = b.bandRows.data();
  pass.bandCount = count;
  pass.waitForBandsBefore = WaitForBandsBefore;
  pass.gate = &b;
  for (size_t i = 0; i < b.glyphFills.size(); ++i)
    if (!GlyphStateOf(b.glyphFills[i])->BeginBands(pass)) {
      b.glyphFills.resize(i + 1);  // the caller ends the ones begun
      return false;
    }
  b.count = count;
  for (int k = 0; k < count; ++k) {
    RasterContext& c = *b.contexts[size_t(k)];
    auto& copies = b.clones[size_t(k)];
    while (int(copies.size()) < fills) copies.push_back(std::make_unique<FillRecord>(&c));
    auto& pointers = b.clonePointers[size_t(k)];
    pointers.resize(size_t(fills));
    for (int i = 0; i < fills; ++i) {
      FillRecord* copy = copies[size_t(i)].get();
      const FillRecord& fill = *b.table.At(i);
      if (!CopyFill(fill, copy)) return false;
      if (IsGlyphFill(&fill) && fill.kindData) copy->kindData = GlyphStateOf(&fill)->BandState(k);
      if (fill.kind == kFillBitmap && fill.kindData) {
        auto& records = b.bitmapCopies[size_t(k)];
        if (int(records.size()) < fills) records.resize(size_t(fills));
        auto& record = records[size_t(i)];
        if (!record) record = std::make_unique<BitmapFillRecord>();
        *record = *BitmapFillOf(&fill);
        record->sampler.fill = copy;
        record->locked = false;  // the fill holds the lock
        copy->kindData = record.get();
      }
      pointers[size_t(i)] = copy;
    }
    for (int i = 0; i < fills; ++i) {
      FillRecord* mask = b.table.At(i)->clipMaskChain;
      pointers[size_t(i)]->clipMaskChain =
          mask && mask != kClipMaskChainEnd ? pointers[size_t(b.table.IndexOf(mask))] : mask;
    }
    // The frame's settings and target; the buckets are shared and only read.
    c.factor = factor;
    c.bitmapFlags = bitmapFlags;
    c.ditherMode = ditherMode;
    c.solidMode = solidMode;
    c.backgroundFromTarget = backgroundFromTarget;
    c.targetHasAlpha = targetHasAlpha;
    c.movieVersion = movieVersion;
    c.version8Rules = version8Rules;
    c.surface = surface;
    c.colorTable = colorTable;
    c.rasterClip = rasterClip;
    c.deviceClip = deviceClip;
    c.ditherPhaseX = ditherPhaseX;
    c.ditherPhaseY = ditherPhaseY;
    c.bottomUp = bottomUp;
    c.bits = bits;
    c.stride = stride;
    c.format = format;
    c.height = height;
    c.xOffset = xOffset;
    c.spanWriter = spanWriter;
    c.paletteMapper = paletteMapper;
    c.backgroundReader = backgroundReader;
    c.buckets = buckets;
    c.bucketCount = bucketCount;
    c.edgeMinY = edgeMinY;
    c.edgeMaxY = edgeMaxY;
    ForgetActiveFills(&c);
    c.bandFillTable = &b.table;
    c.bandFillCopies = pointers.data();
  }
  return true;
}

void RasterContext::PrepareCurveTables(int y0, int y1, int threads) {
  RasterBands& b = *bands_;
  b.curves.clear();
  b.curveRows.clear();
  b.curveTableStarts.assign(size_t(bucketCount) + 1, 0);
  for (int i = 0; i < bucketCount; ++i) {
    b.curveTableStarts[size_t(i)] = int(b.curves.size());
    const int y = rasterClip.ymin + i;
    if (y < y0 || y >= y1) continue;  // never scanned
    for (const RasterEdge* e = buckets[i]; e; e = e->bucketLink)
      if (!e->straight) {
        b.curves.push_back(e);
        b.curveRows.push_back(y);
      }
  }
  b.curveTableStarts[size_t(bucketCount)] = int(b.curves.size());
  b.curveTables.assign(b.curves.size(), nullptr);
  // Tasks of a few hundred curves, one arena each; together they keep to
  // the blocks one arena may take.
  b.tableTasks = b.curves.empty() || plainScan ? 0 : std::clamp(int(b.curves.size() / 256), 1, threads);
  while (int(b.tableArenas.size()) < b.tableTasks) b.tableArenas.push_back(std::make_unique<RowTableArena>());
  for (int k = 0; k < b.tableTasks; ++k) b.tableArenas[size_t(k)]->LimitBlocks(RowTableArena::kMaxBlocks / size_t(b.tableTasks));
  b.nextTableTask.store(0);
  b.tableTasksDone.store(0);
  curveTables = b.curveTables.data();
  curveTableStarts = b.curveTableStarts.data();
  for (int k = 0; k < b.count; ++k) {
    b.contexts[size_t(k)]->curveTables = curveTables;
    b.contexts[size_t(k)]->curveTableStarts = curveTableStarts;
  }
}

// Table tasks come first among the pool's tasks; whichever thread takes one
// fills the next share not yet taken, so that the calling thread, which
// fills shares too before it steps, never waits on a worker slow to start.
void RasterContext::TakeTableTasks(RasterBands& b) {
  for (int k = b.nextTableTask.fetch_add(1); k < b.tableTasks; k = b.nextTableTask.fetch_add(1)) {
    FillCurveTables(b.owner, k);
    b.tableTasksDone.fetch_add(1, std::memory_order_release);
  }
}

void RasterContext::RunBandTask(void* argument, int index) {
  RasterContext* self = static_cast<RasterContext*>(argument);
  RasterBands& b = *self->bands_;
  if (index < b.tableTasks) TakeTableTasks(b);
  else PaintBand(argument, index - b.tableTasks);
}

void RasterContext::FillCurveTables(void* argument, int task) {
  RasterContext* self = static_cast<RasterContext*>(argument);
  RasterBands& b = *self->bands_;
  const size_t count = b.curves.size();
  const size_t first = count * size_t(task) / size_t(b.tableTasks), end = count * size_t(task + 1) / size_t(b.tableTasks);
  RowTableArena& arena = *b.tableArenas[size_t(task)];
  ActiveEdge curve;
  for (size_t i = first; i < end; ++i) {
    const int y = b.curveRows[i];
    curve.Init(*b.curves[i], y, false, self->tables->crossingHandlers);
    const int rows = curve.endY - y - 1;
    int32_t* table = rows > 0 ? arena.Take(rows) : nullptr;
    if (!table) continue;
    FillRowTable(curve, y, table, rows);
    b.curveTables[i] = table;
  }
}

void RasterContext::ForgetCurveTables() {
  RasterBands& b = *bands_;
  curveTables = nullptr;
  curveTableStarts = nullptr;
  for (auto& c : b.contexts) {
    c->curveTables = nullptr;
    c->curveTableStarts = nullptr;
  }
  for (int k = 0; k < b.tableTasks; ++k) b.tableArenas[size_t(k)]->Reset(RowTableArena::kKeptBlocks / size_t(b.tableTasks));
  b.lanes.Clear();
}

void RasterContext::CopyEdgesInto(RasterContext* band) const {
  for (int i = 0; i < activeEdgeCount; ++i) {
    // Short of records or room, as a single pass that runs out of them.
    if (!band->ReserveActiveEdges(band->activeEdgeCount + 1)) break;
    ActiveEdge* copy = band->TakeActiveEdge();
    if (!copy) break;
    const ActiveEdge* a = activeEdges[i];
    *copy = *a;
    copy->fill0 = band->BandFill(a->fill0);
    copy->fill1 = band->BandFill(a->fill1);
    band->activeEdges[band->activeEdgeCount++] = copy;
  }
  band->edgesSorted = edgesSorted;
}

void RasterContext::StepToBandStarts(void* argument) {
  RasterContext* self = static_cast<RasterContext*>(argument);
  RasterBands& b = *self->bands_;
  TakeTableTasks(b);
  while (b.tableTasksDone.load(std::memory_order_acquire) < b.tableTasks) std::this_thread::yield();
  for (int k = 0; k < b.count; ++k) {
    if (k > 0) {
      b.lanes.StepRows(self, b.starts[size_t(k - 1)], b.starts[size_t(k)]);
      b.lanes.WriteBack(self);
    }
    self->CopyEdgesInto(b.contexts[size_t(k)].get());
    {
      std::lock_guard<std::mutex> guard(b.lock);
      b.readyCount = k + 1;
    }
    b.ready.notify_all();
  }
}

void RasterContext::PaintBand(void* argument, int k) {
  RasterContext* self = static_cast<RasterContext*>(argument);
  RasterBands& b = *self->bands_;
  {
    std::unique_lock<std::mutex> guard(b.lock);
    b.ready.wait(guard, [&] { return b.readyCount > k; });
  }
  RasterContext* band = b.contexts[size_t(k)].get();
  band->ScanRows(b.starts[size_t(k)], b.starts[size_t(k) + 1], std::this_thread::get_id() == b.callerThread);
  band->FinishBand();
  {
    std::lock_guard<std::mutex> guard(b.lock);
    b.finished[size_t(k)] = 1;
  }
  b.ready.notify_all();
}

void RasterContext::FinishBand() {
  FreeRunBlocks();
  ReleaseActiveEdges();
  ForgetActiveFills(this);
}

}  // namespace vxm
