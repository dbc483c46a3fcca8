// RasterContext: the software scan converter that turns the edges and fills
// of one render pass into pixels of a PixelSurface, at 1, 2 or 4 raster
// units per device pixel.
#pragma once

#include <cstdint>

#include "core/memory/fixed_allocator.h"
#include "core/base/geometry.h"
#include "core/base/matrix.h"
#include "render/pixels/pixel_surface.h"
#include "render/raster/fill_record.h"
#include "render/raster/raster_tables.h"
#include "render/raster/raster_types.h"
#include "render/raster/row_table_arena.h"

namespace vxm {

struct RasterBands;
class BandFillTable;

class RasterContext {
 public:
  static constexpr int kRunsPerBlock = 40;
  static constexpr int kRunBlockCount = 1024;
  static constexpr int kChunk = 224;          // pixels per work buffer
  static constexpr int kVisibleStackLimit = 255;
  // Frames of fewer device pixels are never drawn in bands.
  static constexpr int kBandMinimumPixels = 160000;
  static constexpr int kBandMinimumRows = 8;  // pixel rows of a band

  explicit RasterContext(RasterTables* tables = nullptr);
  ~RasterContext();
  RasterContext(const RasterContext&) = delete;
  RasterContext& operator=(const RasterContext&) = delete;

  // Binds a target surface and clip (device pixels; null for the whole
  // surface); a factor of 0 keeps the current one. A factor other than 1, 2
  // or 4 refuses the frame: nothing is bound and nothing is painted.
  static constexpr bool IsSupportedFactor(int f) { return f == 1 || f == 2 || f == 4; }
  void BeginFrame(PixelSurface* surface, const SRect* clip, int factor);
  void ResetBuckets();
  // Switches every active fill off and empties the active-fill list.
  void ClearActiveFills();
  void AddObject(RasterEdge* edges, FillRecord* fills, FillRecord* clipMaskChain, LayerStack* layerStack);
  void OpenLayer(LayerStack* layerStack);
  int InsertEdges(RasterEdge* chain);
  void PaintBands();
  void Finish();

  // Unit conversions between device pixels and raster units.
  void ScalePoint(SPoint* p) const;
  void UnscalePoint(SPoint* p) const;
  void ScaleRect(SRect* r) const;
  void UnscaleRect(SRect* r) const;
  // source concatenated with a uniform scale of 1 / factor (a float scale
  // under version-8 rules, else 16.16); a copy at factor 1.
  void UnscaleMatrix(const SMatrix& source, SMatrix* destination) const;
  void UnscaleMatrixInPlace(SMatrix* matrix) const;

  // --- scan internals (used by the crossing rules, writers and painters) ---
  int AddNewEdges(int y);
  // A record for edge e, active from scanline y, with its band fills and
  // its row table (curve: the edge's index among curveTables, advanced
  // past a curve); null, the edge left inactive, without room for count + 1
  // active edges or without a record.
  ActiveEdge* ActivateEdge(const RasterEdge& e, int y, int count, int* curve);
  // Rows of buckets whose edges AddNewEdges fetches ahead of their row.
  static constexpr int kBucketLookAhead = 4;
  void PrefetchBucketsAhead(int index) const;
  void SortActiveEdges();
  void CrossScanline(int y);
  // Crosses (or only steps, retires and re-sorts) the active edges at y.
  void AdvanceActiveEdges(int y, bool crossing);
  // Scans raster rows [from, to); service: call the owner's service on the way.
  void ScanRows(int from, int to, bool service);
  // Steps the active edges through rows [from, to) without painting.
  void StepRows(int from, int to);
  void FlushSpan(int x);
  void PaintStack(int x1, int x2, FillRecord** stack, int count);
  void SetRow(int y);
  // The next run record, from the current block (inline, in raster_run.h)
  // or else from a new one; null when none can be had.
  inline RasterRun* AllocRun();
  RasterRun* AllocRunFromNewBlock();
  void ResolveRow(int y);
  void WritePixel(int x, LaneColor colour);
  // Records of active edges: the last one retired first (the context keeps
  // them from pass to pass), else a new one of the edge allocator.
  ActiveEdge* TakeActiveEdge();
  void ReturnActiveEdge(ActiveEdge* edge);
  // Error rows of the error-diffusion mapper (allocated on first use).
  bool EnsureErrorRows();

  // Configuration (public fields, as the owners set them).
  int factor = 1;
  uint32_t bitmapFlags = 0;
  uint32_t ditherMode = 1;
  uint32_t solidMode = 1;
  uint32_t layerCounter = 0;
  uint8_t backgroundFromTarget = 0;
  uint8_t edgesAdded = 0;
  uint8_t nothingToPaint = 1;
  uint8_t targetHasAlpha = 0;
  int movieVersion = 8;      // version of the bound player's movie
  // Cross and step the active edges through their handlers and steppers:
  // the reference the inline pass is tested against.
  bool plainScan = false;
  bool version8Rules = true;
  // Banded rendering: an anti-aliased frame of at least bandMinimumPixels
  // device pixels, of 16- to 32-bit pixels, without glyph fills or bitmaps
  // a source object makes, is drawn in horizontal bands on up to
  // bandThreads threads (1: never).
  int bandThreads = 1;
  int bandMinimumPixels = kBandMinimumPixels;
  int lastPassBands = 0;  // bands of the last pass (1: drawn in one)

  // Run allocator.
  int runIndex = kRunsPerBlock;
  RasterRun* runBlock = nullptr;
  RasterRun** runBlocks = nullptr;  // kRunBlockCount entries
  int runBlockIndex = -1;

  PixelSurface* surface = nullptr;
  const ColorTable* colorTable = nullptr;
  SRect rasterClip;
  SRect deviceClip;
  uint32_t ditherPhaseX = 0, ditherPhaseY = 0;
  RasterTables* tables;

  FillRecord* fillHead = nullptr;
  FillRecord* fillTail = nullptr;
  int lastCrossingX = 0;
  FillRecord* firstOpaqueFill = nullptr;  // the first opaque fill of the active-fill list
  // The inline scan keeps the active fills below the first opaque fill
  // apart, unsorted, in the order they were switched on, on a ring through
  // this anchor (never a fill of its own); the list from fillHead then ends
  // at that opaque fill, whose key is kept as well (-1: none).
  FillRecord fillsBelow{this};
  int64_t firstOpaqueKey = -1;

  // Error diffusion: two rows of (width + |xOffset| + 2) * 3 entries.
  int32_t* errorBuffer = nullptr;
  int errorRowEntries = 0;
  int32_t* errorRow = nullptr;
  int32_t* nextErrorRow = nullptr;

  // The active edges in x order: records of the edge allocator, in an
  // array of raster memory kept from frame to frame, after an entry of
  // kLeftOfEveryEdge (activeEdges[-1]).
  static constexpr int kActiveEdgeLimit = 1 << 24;
  ActiveEdge** activeEdges = nullptr;
  int activeEdgeCount = 0;
  int activeEdgeCapacity = 0;
  bool edgesSorted = false;  // the active edges are known to be in x order
  // Room for count active edges; false, with nothing changed, past the
  // limit or when memory runs out.
  bool ReserveActiveEdges(int count) { return count <= activeEdgeCapacity || GrowActiveEdges(count); }
  RasterEdge** buckets = nullptr;
  int bucketCapacity = 0;
  int bucketCount = 0;
  int currentY = 0;
  int edgeMinY = 0x7FFFFFFF;
  int edgeMaxY = 0;

  RasterRun* runList = nullptr;
  RasterRun* runCursor = nullptr;

  // Target row access (factor 1, and row resolution).
  bool bottomUp = false;
  uint8_t* bits = nullptr;
  int stride = 0;
  int format = kFormatNone;
  int height = 0;
  int xOffset = 0;
  uint8_t* row = nullptr;
  int rowY = 0;

  SpanWriter spanWriter = nullptr;
  PaletteMapper paletteMapper = nullptr;
  RowReader backgroundReader = nullptr;

  FixedAllocator edgeAllocator;
  ActiveEdge* retiredEdges = nullptr;  // linked through their first word
  // The row tables of the pass's sampled curves.
  RowTableArena rowTables;
  void AttachRowTable(ActiveEdge* edge, int y);
  // Steps a sampled curve through table (none: by its differences).
  void UseRowTable(ActiveEdge* edge, const int32_t* table);
  // A banded pass's tables of every curve it activates, worked out before
  // the bands start (null elsewhere): the k-th curve of bucket i takes
  // curveTables[curveTableStarts[i] + k] (null: it steps by its differences).
  const int32_t* const* curveTables = nullptr;
  const int* curveTableStarts = nullptr;

  // A band's context: the table and copies through which its edges find
  // their fills (null elsewhere).
  const BandFillTable* bandFillTable = nullptr;
  FillRecord* const* bandFillCopies = nullptr;
  FillRecord* BandFill(FillRecord* fill) const;

 private:
  void FreeRunBlocks();
  bool GrowActiveEdges(int count);
  void FreeActiveEdgeArray();
  void ReleaseActiveEdges();
  // Draws rows [y0, y1) in bands; false, with nothing drawn, when the frame
  // does not qualify or no worker could take it.
  bool PaintBandsInParallel(int y0, int y1);
  bool PrepareBands(int y0, int y1, int count);
  // Sets up the row tables of the curves rows [y0, y1) activate
  // (curveTables), which the pool's first tasks fill.
  void PrepareCurveTables(int y0, int y1, int threads);
  static void FillCurveTables(void* context, int task);
  static void TakeTableTasks(RasterBands& bands);
  // A table task, or a band (the tasks past the table tasks).
  static void RunBandTask(void* context, int index);
  void ForgetCurveTables();
  void CopyEdgesInto(RasterContext* band) const;
  void FinishBand();
  // Hands the fills the point colours their copies cached last (when the
  // bands ran) and takes the borrowed kind data back from the copies.
  void ReturnFillCaches(bool ran);
  static void StepToBandStarts(void* context);
  static void PaintBand(void* context, int index);

  RasterBands* bands_ = nullptr;
};

}  // namespace vxm
