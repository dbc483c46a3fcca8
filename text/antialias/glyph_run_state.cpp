#include "text/antialias/glyph_run_state.h"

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
  for (int32_t i = 0; i < spanCount_; ++i) {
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
  MemFree(spans_);
  MemFree(rowIndex_);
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

void GlyphRunState::StepTo(int32_t scanline) {
  if (!sorted) {
    sorted = 1;
    if (spanCount_ > 1) Quicksort(rowIndex_, 0, spanCount_ - 1);
    settings = nullptr;
    const Character* c = owner != nullptr ? owner->character : nullptr;
    Sprite* movie = c != nullptr ? c->movie : nullptr;
    if (movie != nullptr && movie->player != nullptr) settings = GetTextAaSettings(movie->player);
    rangeTop = rangeBottom = -kNoScanline;
    cursor = 0;
    lastScanline = kNoScanline;
    activeCount_ = 0;
    entryCount = 0;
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
    if (s->image == nullptr && settings != nullptr) BuildSpanImage(s);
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
    s->glyph.coverage = &s->coverage;
    entries[i] = GlyphEntry{static_cast<int16_t>(s->left), &s->glyph};
  }
  entryCount = activeCount_;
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
