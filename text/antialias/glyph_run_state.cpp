#include "text/antialias/glyph_run_state.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>
#include <new>

#include "core/memory/mem_alloc.h"
#include "player/movie/character.h"
#include "player/display/display_object.h"
#include "player/player_globals.h"
#include "player/movie/sprite.h"
#include "text/antialias/aa_settings.h"
#include "text/antialias/advanced_glyph_painter.h"
#include "text/antialias/advanced_glyph_painter_field.h"
#include "text/antialias/distance_field_level.h"
#include "text/antialias/distance_field_render.h"
#include "text/antialias/glyph_cache.h"

namespace vxm {
namespace {

template <class T>
T* Grow(T* array, int32_t count, int32_t capacity) {
  auto* bigger = static_cast<T*>(MemAlloc(sizeof(T) * size_t(capacity)));
  if (bigger == nullptr) return nullptr;
  if (array != nullptr && count > 0) std::memcpy(static_cast<void*>(bigger), array, sizeof(T) * size_t(count));
  return bigger;
}

}  // namespace

void* GlyphRunState::operator new(size_t size) noexcept { return MemAlloc(size); }
void GlyphRunState::operator delete(void* pointer) { MemFree(pointer); }

GlyphRunState::~GlyphRunState() {
  Release();
  MemFree(records);
  records = nullptr;
}

GlyphRunState* GlyphRunState::AttachTo(FillRecord* fill) {
  if (fill == nullptr) return nullptr;
  fill->FreeKindData();
  auto* state = new GlyphRunState();
  if (state == nullptr) return nullptr;
  fill->kindData = static_cast<GlyphRowState*>(state);
  fill->freeKindData = [](void* data) { delete static_cast<GlyphRunState*>(static_cast<GlyphRowState*>(data)); };
  return state;
}

void GlyphRunState::DropSpans() {
  // The images may outlive the settings (the engine handle is a constant).
  // A band's state only borrows the spans.
  for (int32_t i = 0; i < spanCount_ && bandSource_ == nullptr; ++i) {
    if (spans_[i].image != nullptr) ReleaseGlyphImage(kDistanceFieldEngine, spans_[i].image);
    spans_[i].image = nullptr;
  }
  spanCount_ = 0;
  activeCount_ = 0;
  entryCount = 0;
  cachedIndex = 0;
  cursor = 0;
  lastScanline = kNoScanline;
  rangeTop = rangeBottom = -kNoScanline;
  recordCount = 0;
}

void GlyphRunState::Release() {
  DropSpans();
  if (bandSource_ == nullptr) {
    MemFree(spans_);
    MemFree(rowIndex_);
  }
  for (int32_t k = 0; k < bandStateCount_; ++k) delete bandStates_[k];
  MemFree(bandStates_);
  bandStates_ = nullptr;
  bandStateCount_ = 0;
  MemFree(active_);
  MemFree(entries);
  spans_ = nullptr;
  rowIndex_ = active_ = nullptr;
  entries = nullptr;
  spanCapacity_ = activeCapacity_ = entryCapacity_ = 0;
  sorted = 0;
}

bool GlyphRunState::GrowSpans() {
  const int32_t capacity = spanCapacity_ == 0 ? kFirstSpanCapacity : spanCapacity_ * 2;
  if (capacity <= spanCapacity_ || capacity > 0x4000000) return false;
  GlyphSpan* spans = Grow(spans_, spanCount_, capacity);
  Entry* index = static_cast<Entry*>(MemAlloc(sizeof(Entry) * size_t(capacity)));
  if (spans == nullptr || index == nullptr) {
    MemFree(spans);
    MemFree(index);
    return false;
  }
  for (int32_t i = 0; i < spanCount_; ++i) index[i] = Entry{spans[i].firstRow, &spans[i]};
  MemFree(spans_);
  MemFree(rowIndex_);
  spans_ = spans;
  rowIndex_ = index;
  spanCapacity_ = capacity;
  return true;
}

int32_t GlyphRunState::FindOrAddRecord(const AaTableRecord& record) {
  for (int32_t i = 0; i < recordCount; ++i) {
    if (records[i] == record) return i;
  }
  if (recordCount >= 0xFFFF) return -1;
  if (recordCount == recordCapacity) {
    const int32_t capacity = recordCapacity == 0 ? kFirstRecordCapacity : recordCapacity * 2;
    AaTableRecord* bigger = Grow(records, recordCount, capacity);
    if (bigger == nullptr) return -1;
    for (int32_t i = recordCount; i < capacity; ++i) new (&bigger[i]) AaTableRecord();
    MemFree(records);
    records = bigger;
    recordCapacity = capacity;
  }
  records[recordCount] = record;
  return recordCount++;
}

bool GlyphRunState::AddSpan(const GlyphSpan& span, const AaTableRecord& record) {
  if (sorted) {
    sorted = 0;
    DropSpans();
  }
  if (spanCount_ == spanCapacity_ && !GrowSpans()) return false;
  const int32_t recordIndex = FindOrAddRecord(record);
  if (recordIndex < 0) return false;
  GlyphSpan& copy = spans_[spanCount_];
  copy = span;
  copy.image = nullptr;
  copy.recordIndex = static_cast<uint16_t>(recordIndex);
  rowIndex_[spanCount_] = Entry{copy.firstRow, &copy};
  ++spanCount_;
  return true;
}

void GlyphRunState::Quicksort(Entry* e, int32_t first, int32_t last) {
  while (first < last) {
    const int32_t middle = first + (last - first) / 2;
    std::swap(e[middle], e[last]);
    const int32_t pivot = e[last].key;
    int32_t i = first - 1, j = last;
    for (;;) {
      do ++i;
      while (e[i].key < pivot);
      do --j;
      while (j > first && pivot < e[j].key);
      if (i >= j) break;
      std::swap(e[i], e[j]);
    }
    std::swap(e[i], e[last]);
    Quicksort(e, first, i - 1);
    first = i + 1;
  }
}

bool GlyphRunState::AppendActive(GlyphSpan* span) {
  // One slot more than the spans for the sentinel.
  if (activeCount_ + 1 >= activeCapacity_) {
    int32_t capacity = activeCapacity_ == 0 ? kFirstActiveCapacity : activeCapacity_ * 2;
    while (capacity <= activeCount_ + 1) capacity *= 2;
    Entry* bigger = Grow(active_, activeCount_, capacity);
    if (bigger == nullptr) return false;
    MemFree(active_);
    active_ = bigger;
    activeCapacity_ = capacity;
  }
  const int32_t key = static_cast<int32_t>(uint32_t{span->left} << 16 | span->right);
  active_[activeCount_++] = Entry{key, span};
  return true;
}

void GlyphRunState::BeginStepping() {
  sorted = 1;
  if (spanCount_ > 1) Quicksort(rowIndex_, 0, spanCount_ - 1);
  settings = nullptr;
  const Character* c = owner != nullptr ? owner->character : nullptr;
  Sprite* movie = c != nullptr ? c->movie : nullptr;
  if (movie != nullptr && movie->player != nullptr) settings = GetTextAaSettings(movie->player);
  RestartScan();
}

void GlyphRunState::RestartScan() {
  rangeTop = rangeBottom = -kNoScanline;
  cursor = 0;
  lastScanline = kNoScanline;
  activeCount_ = 0;
  entryCount = 0;
  cachedIndex = 0;
}

void GlyphRunState::StepTo(int32_t scanline) {
  if (bandSource_ != nullptr && !bandStepped_) BeginBandSteps(scanline);
  if (!sorted) {
    BeginStepping();
    if (settings == nullptr) return;
  }
  if (scanline == lastScanline) return;
  if (scanline < lastScanline) {
    rangeTop = rangeBottom = -kNoScanline;
    cursor = 0;
  }
  lastScanline = scanline;
  cachedIndex = 0;
  activeCursor = 0;
  if (scanline >= rangeTop && scanline < rangeBottom) return;

  activeCount_ = 0;
  while (cursor < spanCount_ && rowIndex_[cursor].span->lastRow < scanline) ++cursor;
  bool taken = false;
  rangeTop = scanline;
  rangeBottom = kNoScanline;
  for (int32_t i = cursor; i < spanCount_; ++i) {
    GlyphSpan* s = rowIndex_[i].span;
    if (s->firstRow > scanline) {
      rangeBottom = s->firstRow;
      break;
    }
    if (!taken) rangeTop = s->firstRow, taken = true;
    if (s->image == nullptr && settings != nullptr && bandSource_ == nullptr) BuildSpanImage(s);
    if (s->image != nullptr) AppendActive(s);
  }
  if (activeCount_ > 1) Quicksort(active_, 0, activeCount_ - 1);
  if (active_ != nullptr) active_[activeCount_] = Entry{32767, nullptr};

  // The compositor's entries.
  if (activeCount_ > entryCapacity_) {
    auto* bigger = static_cast<GlyphEntry*>(MemAlloc(sizeof(GlyphEntry) * size_t(activeCapacity_)));
    if (bigger == nullptr) {
      entryCount = 0;
      return;
    }
    MemFree(entries);
    entries = bigger;
    entryCapacity_ = activeCapacity_;
  }
  for (int32_t i = 0; i < activeCount_; ++i) {
    GlyphSpan* s = active_[i].span;
    if (bandSource_ == nullptr) s->glyph.coverage = &s->coverage;  // a band's source has set them
    entries[i] = GlyphEntry{static_cast<int16_t>(s->left), &s->glyph};
  }
  entryCount = activeCount_;
}

// Why the bands give the pixels of one pass. What one pass lists for a row
// depends on the rows stepped before: a row inside the range of the last
// rebuild keeps that rebuild's list, which may still hold spans ended above.
// A band starts at a row s that no span crosses (each span ends above s or
// starts at s or below), so a list built above s holds only spans that end
// above s, which reach none of the band's rows; a band's state that starts
// afresh at its first row draws the same, and its next rebuild lists what one
// pass lists. Every image the pass can reach is built beforehand, where it
// keeps the rows it was added with (checked), so no band builds one and the
// rows the spans are sorted by stay as one pass sees them. The exception is a
// pass that steps no row above the band while the previous pass ended inside
// it: one pass then continues from there, which the band learns by waiting
// for the bands above.
void GlyphRunState::MarkUnsplittableRows(int32_t firstRow, int32_t rowCount, int32_t* rowMarks) const {
  for (int32_t i = 0; i < spanCount_; ++i) {
    const int32_t from = std::max<int32_t>(spans_[i].firstRow + 1, firstRow);
    const int32_t to = std::min<int32_t>(spans_[i].lastRow, firstRow + rowCount - 1);
    if (from > to) continue;
    ++rowMarks[from - firstRow];
    --rowMarks[to + 1 - firstRow];
  }
}

bool GlyphRunState::ReserveActive(int32_t capacity) {
  if (capacity > activeCapacity_) {
    Entry* bigger = Grow(active_, activeCount_, capacity);
    if (bigger == nullptr) return false;
    MemFree(active_);
    active_ = bigger;
    activeCapacity_ = capacity;
  }
  if (capacity > entryCapacity_) {
    auto* bigger = Grow(entries, entryCount, capacity);
    if (bigger == nullptr) return false;
    MemFree(entries);
    entries = bigger;
    entryCapacity_ = capacity;
  }
  return true;
}

bool GlyphRunState::CopyScanFrom(const GlyphRunState& from) {
  if (!ReserveActive(std::max(from.activeCount_, from.entryCount) + 1)) return false;
  cursor = from.cursor;
  lastScanline = from.lastScanline;
  rangeTop = from.rangeTop;
  rangeBottom = from.rangeBottom;
  activeCursor = from.activeCursor;
  activeCount_ = from.activeCount_;
  if (activeCount_ > 0) std::memcpy(static_cast<void*>(active_), from.active_, sizeof(Entry) * size_t(activeCount_));
  active_[activeCount_] = Entry{32767, nullptr};
  entryCount = from.entryCount;
  if (entryCount > 0) std::memcpy(static_cast<void*>(entries), from.entries, sizeof(GlyphEntry) * size_t(entryCount));
  cachedIndex = from.cachedIndex;
  row = from.row;
  return true;
}

bool GlyphRunState::BeginBands(const GlyphBandPass& pass) {
  if (bandSource_ != nullptr || pass.bandCount < 1 || pass.waitForBandsBefore == nullptr) return false;
  if (!sorted) BeginStepping();
  // The spans a row of the pass can reach: the first row at or above the
  // pass's last, and some span up to it in row order ending at or below its
  // first (a rebuild passes over the spans ended above it only up to there).
  int32_t reach = INT32_MIN;
  for (int32_t i = 0; i < spanCount_ && settings != nullptr; ++i) {
    GlyphSpan* s = rowIndex_[i].span;
    reach = std::max<int32_t>(reach, s->lastRow);
    if (s->image != nullptr || s->firstRow > pass.lastRow || reach < pass.firstRow) continue;
    const GlyphSpan added = *s;
    BuildSpanImage(s);
    if (s->image != nullptr && (s->firstRow != added.firstRow || s->lastRow != added.lastRow)) {
      ReleaseGlyphImage(kDistanceFieldEngine, s->image);  // one pass builds it later, where it moves
      *s = added;
      return false;
    }
  }
  for (int32_t i = 1; i < spanCount_; ++i)
    if (rowIndex_[i].span->firstRow < rowIndex_[i - 1].span->firstRow) return false;
  for (int32_t i = 0; i < spanCount_; ++i) spans_[i].glyph.coverage = &spans_[i].coverage;
  // Lists long enough for every span: no band allocates.
  if (!ReserveActive(spanCount_ + 2)) return false;
  if (pass.bandCount > bandStateCount_) {
    auto* states = static_cast<GlyphRunState**>(MemAlloc(sizeof(GlyphRunState*) * size_t(pass.bandCount)));
    if (states == nullptr) return false;
    for (int32_t k = 0; k < pass.bandCount; ++k) states[k] = k < bandStateCount_ ? bandStates_[k] : nullptr;
    MemFree(bandStates_);
    bandStates_ = states;
    bandStateCount_ = pass.bandCount;
  }
  for (int32_t k = 0; k < pass.bandCount; ++k) {
    if (bandStates_[k] == nullptr) bandStates_[k] = new GlyphRunState();
    GlyphRunState* band = bandStates_[k];
    if (band == nullptr) return false;
    band->bandSource_ = this;
    band->band_ = k;
    band->bandPass_ = pass;
    band->bandStepped_ = false;
    band->spans_ = spans_;
    band->rowIndex_ = rowIndex_;
    band->spanCount_ = spanCount_;
    band->spanCapacity_ = spanCapacity_;
    band->sorted = 1;
    band->settings = settings;
    band->owner = owner;
    if (!band->ReserveActive(spanCount_ + 2)) return false;
    // Band 0 goes on from this state; a later band starts afresh unless the
    // previous pass ended inside it.
    const bool endedInside = lastScanline != kNoScanline && lastScanline >= pass.bandRows[k] &&
                             (k + 1 == pass.bandCount || lastScanline < pass.bandRows[k + 1]);
    band->bandMayContinue_ = k > 0 && endedInside;
    if (k == 0 || endedInside) {
      if (!band->CopyScanFrom(*this)) return false;
    } else {
      band->RestartScan();
    }
  }
  return true;
}

GlyphRowState* GlyphRunState::BandState(int32_t band) {
  return band >= 0 && band < bandStateCount_ ? bandStates_[band] : nullptr;
}

void GlyphRunState::BeginBandSteps(int32_t scanline) {
  bandStepped_ = true;
  // Stepping a row above where the previous pass ended restarts the scan,
  // whatever the bands above did.
  if (!bandMayContinue_ || scanline < lastScanline) return;
  bandPass_.waitForBandsBefore(bandPass_.gate, band_);
  for (int32_t k = 0; k < band_; ++k)
    if (bandSource_->bandStates_[k]->bandStepped_) {
      RestartScan();
      return;
    }
}

void GlyphRunState::EndBands(bool ran) {
  for (int32_t k = bandStateCount_ - 1; ran && k >= 0; --k) {
    GlyphRunState* band = bandStates_[k];
    if (band == nullptr || band->bandSource_ != this || !band->bandStepped_) continue;
    CopyScanFrom(*band);  // the room was reserved
    break;
  }
  for (int32_t k = 0; k < bandStateCount_; ++k)
    if (bandStates_[k] != nullptr) bandStates_[k]->bandStepped_ = false;
}

void GlyphRunState::BuildSpanImage(GlyphSpan* span) {
  AaSettings* s = settings;
  if (s == nullptr || span == nullptr || span->recordIndex >= recordCount) return;
  PlayerGlobals* globals = s->globals != nullptr ? s->globals : ProcessPlayerGlobals();
  std::lock_guard<std::recursive_mutex> hold(globals->contextLock);
  const AaTableRecord& record = records[span->recordIndex];
  DrawParams draw{};
  draw.penX = span->penX;
  draw.penY = span->penY;
  draw.size = float(span->sizeQuarters) / 4.0f;
  draw.resolution = 72;
  draw.xScale = xScale;
  draw.yScale = yScale;
  draw.pivotX = span->penX;
  draw.pivotY = span->penY;
  draw.angle = angle;
  draw.subPixelMode = subPixel;
  draw.gridFit = gridFit;
  draw.insideCutoff = record.adjustedInside;
  draw.outsideCutoff = record.adjustedOutside;
  draw.rampExponent = record.rampExponent;
  const bool cacheable = angle == 0;
  if (!cacheable) draw.gridFit = 0;

  GlyphCache* images = cacheable ? s->OpenGlyphImageCache() : nullptr;
  uint32_t imageKey[3] = {span->fontHash, span->glyphCode, 0};
  GlyphImage* image = nullptr;
  GlyphPlacement placement{};
  if (cacheable) {
    GlyphKey& k = s->keyBuilder;
    k.Reset();
    k.PushFraction(span->penX);
    k.PushFraction(span->penY);
    k.PushFixed(draw.size);
    k.PushFixed(xScale);
    k.PushFixed(yScale);
    k.PushWord(uint32_t{subPixel} << 8 | draw.gridFit);
    k.PushFixed(record.adjustedInside);
    k.PushFixed(record.adjustedOutside);
    k.PushFixed(record.rampExponent);
    imageKey[2] = k.Hash();
    int found = 0;
    image = static_cast<GlyphImage*>(Lookup(s->engine, images, imageKey, 1, &found));
    if (found == 0) image = nullptr;
  }
  if (image == nullptr) {
    const Sprite* root = AaRootOf(owner);
    const uint32_t movieLevel = root != nullptr ? root->aaMaxLevel : 4;
    const uint32_t level = FieldLevelFor(movieLevel, draw.size * yScale);
    const void* field = FindGlyphField(s, span->fontHash, span->glyphCode, level, movieLevel);
    GlyphOutlineHolder outline;
    if (field == nullptr) {
      PlayerCore* player = span->font != nullptr && span->font->movie != nullptr ? span->font->movie->player : nullptr;
      field = BuildGlyphField(s, span->font, span->fontHash, span->glyphCode, level, player, &outline);
    }
    if (field == nullptr) return;
    RenderParams render{};
    FitRecord fit{};
    SetupRender(s->engine, field, draw, &render, &placement, nullptr, &fit);
    if (placement.width == 0 || placement.height == 0) return;
    image = NewGlyphImage(s->engine, static_cast<uint16_t>(subPixel), placement.width, placement.height,
                          kFitRecordWords);
    if (image == nullptr) return;
    RenderGlyph(s->engine, field, render, image);
    ++imagesRendered;
    if (image->extraWords != nullptr) std::memcpy(image->extraWords, &fit, sizeof fit);
    if (cacheable) {
      AddGlyphImageRef(image);
      if (Insert(s->engine, images, imageKey, image) != 0) {
        ReleaseGlyphImage(s->engine, image);
        return;
      }
    }
  }
  if (cacheable) {
    FitRecord fit{};
    if (image->extraWords != nullptr && image->extraWordCount >= kFitRecordWords)
      std::memcpy(&fit, image->extraWords, sizeof fit);
    const float pen[2] = {span->penX, span->penY};
    PlaceImage(s->engine, pen, fit, &placement, nullptr);
  }
  AddGlyphImageRef(image);
  span->image = image;
  span->left = static_cast<uint16_t>(placement.left);
  span->right = static_cast<uint16_t>(span->left + image->width);
  span->firstRow = static_cast<int16_t>(-(placement.top + int32_t{image->height}));
  span->lastRow = static_cast<int16_t>(span->firstRow + image->height);
  span->coverage = GlyphCoverage{image->width, image->height, image->pixels};
  span->glyph = Glyph{static_cast<int16_t>(span->left), span->firstRow, span->color, &span->coverage};
}

}  // namespace vxm
