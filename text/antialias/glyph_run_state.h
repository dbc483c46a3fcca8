// GlyphRunState: the kind data of a glyph fill. The advanced glyph painter
// adds one span per glyph; the rasterizer steps it row by row, and the
// coverage image of each glyph is rendered (or taken from the glyph-image
// cache) the first time its rows are reached, so glyphs clipped away are
// never rendered.
#pragma once

#include <cstddef>
#include <cstdint>

#include "render/raster/glyph_fill.h"
#include "text/antialias/font_aa_table.h"

namespace vxm {

class AaSettings;
class DisplayObject;
struct Character;
struct GlyphImage;

struct GlyphSpan {
  uint16_t left = 0, right = 0;       // pixel columns: right = left + image width
  int16_t firstRow = 0, lastRow = 0;  // device rows: last = first + image height
  uint32_t color = 0;                 // premultiplied 0xAARRGGBB
  GlyphImage* image = nullptr;        // one reference held while set
  Character* font = nullptr;
  uint16_t glyphCode = 0;
  uint32_t fontHash = 0;
  float penX = 0, penY = 0;  // pixels, y flipped
  uint16_t sizeQuarters = 0;
  uint16_t recordIndex = 0;
  // What the compositor reads once the image is attached.
  GlyphCoverage coverage;
  Glyph glyph;
};

class GlyphRunState : public GlyphRowState {
 public:
  static constexpr int32_t kFirstSpanCapacity = 32;
  static constexpr int32_t kFirstActiveCapacity = 8;
  static constexpr int32_t kFirstRecordCapacity = 2;
  static constexpr int32_t kNoScanline = 32767;

  struct Entry {
    int32_t key;
    GlyphSpan* span;
  };

  GlyphRunState() = default;
  ~GlyphRunState() override;
  GlyphRunState(const GlyphRunState&) = delete;
  GlyphRunState& operator=(const GlyphRunState&) = delete;
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* pointer);

  // Makes the fill's kind data a fresh state (freed with the fill); null
  // without memory.
  static GlyphRunState* AttachTo(FillRecord* fill);

  // Copies the span in with its working record; false when it was skipped
  // (no memory). A span after stepping began starts a new drawing.
  bool AddSpan(const GlyphSpan& span, const AaTableRecord& record);
  // The active list for the row: spans with images that may cover it,
  // sorted by (left, right), ended by {32767, null}. Fills the
  // compositor's entries too.
  void StepTo(int32_t scanline) override;
  // Drops every span's image reference and frees the arrays.
  void Release() override;

  // Banded passes. Before the bands start, every span the pass's rows can
  // reach gets its image, and each band a state that reads this one's spans
  // and steps a scan position of its own, starting where one pass would be
  // at the band's first row; the bands start between rows of glyphs. After
  // the pass this state takes the scan position of the last band that
  // stepped.
  void MarkUnsplittableRows(int32_t firstRow, int32_t rowCount, int32_t* rowMarks) const override;
  bool BeginBands(const GlyphBandPass& pass) override;
  GlyphRowState* BandState(int32_t band) override;
  void EndBands(bool ran) override;

  // Sorts entries {signed key, pointer} by key.
  static void Quicksort(Entry* entries, int32_t first, int32_t last);
  // Renders (or finds) the span's image and places it; nothing when any
  // step fails.
  void BuildSpanImage(GlyphSpan* span);

  const AaTableRecord& RecordOf(const GlyphSpan& span) const { return records[span.recordIndex]; }
  int32_t spanCount() const { return spanCount_; }
  GlyphSpan* span(int32_t i) { return i >= 0 && i < spanCount_ ? &spans_[i] : nullptr; }
  int32_t activeCount() const { return activeCount_; }
  const Entry* active() const { return active_; }

  DisplayObject* owner = nullptr;
  int32_t cursor = 0;
  uint8_t sorted = 0;
  int32_t lastScanline = kNoScanline;
  int32_t rangeTop = -kNoScanline, rangeBottom = -kNoScanline;
  int32_t activeCursor = 0;
  float angle = 0, xScale = 1, yScale = 1;
  AaTableRecord* records = nullptr;
  int32_t recordCount = 0, recordCapacity = 0;
  AaSettings* settings = nullptr;
  uint8_t subPixel = 0;
  uint8_t gridFit = 0;
  // Images rendered by this state (not taken from the cache), for tests
  // and measurements.
  uint32_t imagesRendered = 0;

 private:
  // Sorts the spans and finds the settings: the first step after spans were
  // added.
  void BeginStepping();
  // Forgets the scan position, as when painting restarts.
  void RestartScan();
  // Room for every span in the active list and the entries.
  bool ReserveActive(int32_t capacity);
  // Takes the scan position and the lists of another state over the same spans.
  bool CopyScanFrom(const GlyphRunState& from);
  // A band's first step: waits, when the band starts where one pass may
  // still be continuing the previous pass, to learn whether the bands above
  // stepped first.
  void BeginBandSteps(int32_t scanline);
  void DropSpans();
  bool GrowSpans();
  bool AppendActive(GlyphSpan* span);
  int32_t FindOrAddRecord(const AaTableRecord& record);

  GlyphSpan* spans_ = nullptr;
  int32_t spanCount_ = 0, spanCapacity_ = 0;
  Entry* rowIndex_ = nullptr;
  Entry* active_ = nullptr;
  int32_t activeCount_ = 0, activeCapacity_ = 0;
  int32_t entryCapacity_ = 0;  // of the compositor's entries

  // A band's state: the state whose spans it reads, its band and pass.
  GlyphRunState* bandSource_ = nullptr;
  int32_t band_ = 0;
  GlyphBandPass bandPass_;
  bool bandStepped_ = false;
  bool bandMayContinue_ = false;  // the previous pass ended inside this band
  // The band states of this state.
  GlyphRunState** bandStates_ = nullptr;
  int32_t bandStateCount_ = 0;
};

}  // namespace vxm
