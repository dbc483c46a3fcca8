/*
 * Walks the edge stream of a shape and keeps the style tables it refers to. NextRecord is called
 * repeatedly: it either yields one curve or applies a style change, which may read a whole new
 * style group and replace the tables. The pen is held three times, in shape, device and scale-9
 * coordinates, and these move together. Style tables only point to fill records; the records
 * belong to the chain behind target. Bad input sets the reader's error flag, so callers test
 * error() besides the results.
 */
#include "player/movie/shape_parser.h"

#include <cstring>
#include <new>

#include "core/memory/mem_alloc.h"
#include "player/display/scale9_mapper.h"
#include "player/movie/tag_codes.h"
#include "render/raster/raster_context.h"

namespace vxm {

FillRecord* NewFillRecord(RasterContext* context) { return new (std::nothrow) FillRecord(context); }

void FreeFillChain(FillRecord* head) {
  while (head) {
    FillRecord* next = head->chain;
    delete head;
    head = next;
  }
}

ShapeParser::ShapeParser(const ShapeParserSettings& settings_, const uint8_t* data, int32_t size, int32_t position,
                         const SMatrix& matrix_)
    : settings(settings_), target(&ownList), matrix(matrix_), fills(inlineFills_), lines(inlineLines_) {
  reader.SetBuffer(data, size, position, settings.movieVersion, MovieReader::kNoEndLimit);
  std::memset(inlineFills_, 0, sizeof(inlineFills_));
  // An edge stream may start without a move, so the device pen begins at the transformed origin.
  // The mapped pen has to wait for NextRecord, as mapper is assigned after construction.
  SMatrix::TransformPoint(matrix, {0, 0}, &devicePen);
}

ShapeParser::~ShapeParser() {
  FreeStyles();
  MemFree(sources_);
  // Only the parser's own list is freed. When target was pointed elsewhere, those records stay
  // with the owner of that list.
  FreeFillChain(ownList);
}

// hasAlpha selects the colour form. lineVersion 0 means lines with just a width and a colour, 1
// adds flags in one byte, 2 flags in 16 bits. An unknown code leaves both fields as they were.
bool ShapeParser::SetFormatForTag(int tagCode) {
  switch (tagCode) {
    case kTagShapeDef:
    case kTagShapeDef2: hasAlpha = false, lineVersion = 0; return true;
    case kTagShapeDef3:
    case kTagMorphDef: hasAlpha = true, lineVersion = 0; return true;
    case kTagShapeDef4A:
    case kTagMorphDef2A: hasAlpha = true, lineVersion = 1; return true;
    case kTagShapeDef4B:
    case kTagShapeDef4:
    case kTagMorphDef2B:
    case kTagMorphDef2: hasAlpha = true, lineVersion = 2; return true;
    default: return false;
  }
}

void ShapeParser::FreeStyles() {
  if (fills != inlineFills_) MemFree(fills);
  if (lines != inlineLines_) MemFree(lines);
  fills = inlineFills_;
  lines = inlineLines_;
}

bool ShapeParser::GrowFills(int32_t count) {
  // Style indices are 1-based and 0 means no style, hence the extra slot. Old entries aren't
  // copied, because a new style group replaces the whole table; on failure the old table stays in
  // use.
  auto* table = static_cast<FillRecord**>(MemAlloc(sizeof(FillRecord*) * (size_t(count) + 1)));
  if (!table) return false;
  std::memset(table, 0, sizeof(FillRecord*) * (size_t(count) + 1));
  if (fills != inlineFills_) MemFree(fills);
  fills = table;
  return true;
}

bool ShapeParser::GrowLines(int32_t count) {
  void* memory = MemAlloc(sizeof(LineStyle) * (size_t(count) + 1));
  if (!memory) return false;
  if (lines != inlineLines_) MemFree(lines);
  lines = static_cast<LineStyle*>(memory);
  // The memory is raw, so each slot is constructed to get the default miter limit and a null fill.
  for (int32_t i = 0; i <= count; ++i) new (&lines[i]) LineStyle();
  return true;
}

FillRecord* ShapeParser::AddFillRecord(int32_t order) {
  FillRecord* fill = NewFillRecord(raster);
  if (!fill) return nullptr;
  // Pushed at the front, so the chain runs from the newest record to the oldest; the key keeps the
  // style order.
  fill->chain = *target;
  *target = fill;
  fill->key = static_cast<uint32_t>(order);
  return fill;
}

bool ShapeParser::RememberSource(FillRecord* fill, const SMatrix& m, uint8_t spread) {
  if (sourceCount_ == sourceCapacity_) {
    const int32_t capacity = sourceCapacity_ ? sourceCapacity_ * 2 : 8;
    auto* grown = static_cast<FillSource*>(MemAlloc(sizeof(FillSource) * size_t(capacity)));
    if (!grown) return false;
    if (sourceCount_) std::memcpy(grown, sources_, sizeof(FillSource) * size_t(sourceCount_));
    MemFree(sources_);
    sources_ = grown;
    sourceCapacity_ = capacity;
  }
  sources_[sourceCount_++] = {fill, m, spread};
  return true;
}

const ShapeParser::FillSource* ShapeParser::SourceOf(const FillRecord* fill) const {
  // Searches from the newest entry back, so the latest matrix remembered for a fill wins. Solid
  // fills have no entry and give null.
  for (int32_t i = sourceCount_ - 1; i >= 0; --i)
    if (sources_[i].fill == fill) return &sources_[i];
  return nullptr;
}

// The reader refills its bit buffer four bytes ahead, so reads that stay
// inside the data are told by the past-data flag; an end limit inside the
// data is compared with the position.
bool ShapeParser::PositionOutside() const {
  const int32_t p = reader.position();
  const int32_t limit = reader.endLimit();
  return p < 0 || reader.pastData() || (limit >= 0 && limit < reader.size() && p > limit);
}

bool ShapeParser::CheckPosition() {
  if (!PositionOutside()) return true;
  reader.SetError();
  return false;
}

SPoint ShapeParser::Device(const SPoint& p) const {
  SPoint out;
  SMatrix::TransformPoint(matrix, p, &out);
  return out;
}

SPoint ShapeParser::Mapped(const SPoint& p) const { return mapper->MapPoint(p); }

void ShapeParser::MovePen(int32_t x, int32_t y) {
  // A move is absolute in shape coordinates, not relative to the last point.
  pen = {x, y};
  devicePen = Device(pen);
  if (mapper) mappedPen = Mapped(pen);
}

void ShapeParser::ReadIndexWidths() {
  reader.InitBits();
  fillBits = static_cast<int>(reader.ReadBits(4));
  lineBits = static_cast<int>(reader.ReadBits(4));
}

int32_t ShapeParser::ReadIndex(int bits, int32_t count) {
  const int32_t index = static_cast<int32_t>(reader.ReadBits(bits));
  // 0 is valid and means no style. An index above the count becomes 0 as well, with the error set.
  if (index < 0 || index > count) {
    reader.SetError();
    return 0;
  }
  return index;
}

// A result of 0 stands for an edge but also for a read outside the data, where the curve is left
// unwritten, so check error() before using it.
int ShapeParser::NextRecord(Curve* curve, Curve* scale9Curve) {
  if (mapper && mappedPen.x == kUnsetPosition && mappedPen.y == kUnsetPosition) mappedPen = Mapped({0, 0});
  if (pen.x == kUnsetPosition && pen.y == kUnsetPosition) pen = {0, 0};
  if (PositionOutside()) {
    reader.SetError();
    return 0;
  }
  if (reader.ReadBit()) {
    const bool straight = reader.ReadBit();
    const int n = static_cast<int>(reader.ReadBits(4)) + 2;
    // Each edge starts at the stored end of the previous one, so neighbouring curves share exactly
    // the same device point.
    const SPoint start = devicePen, mappedStart = mappedPen;
    // Pen moves wrap as the 32-bit words of the stream do.
    auto move = [this](int32_t dx, int32_t dy) {
      pen.x = static_cast<int32_t>(static_cast<uint32_t>(pen.x) + static_cast<uint32_t>(dx));
      pen.y = static_cast<int32_t>(static_cast<uint32_t>(pen.y) + static_cast<uint32_t>(dy));
    };
    if (straight) {
      int32_t dx = 0, dy = 0;
      // A set bit means both deltas follow; otherwise the next bit picks a vertical (1) or
      // horizontal (0) line with a single delta.
      if (reader.ReadBit()) {
        dx = reader.ReadSignedBits(n);
        dy = reader.ReadSignedBits(n);
      } else if (reader.ReadBit()) {
        dy = reader.ReadSignedBits(n);
      } else {
        dx = reader.ReadSignedBits(n);
      }
      move(dx, dy);
      *curve = Curve::MakeLine(start, Device(pen));
      if (mapper && scale9Curve) *scale9Curve = Curve::MakeLine(mappedStart, Mapped(pen));
    } else {
      // The control point is relative to the pen and the anchor to the control point: from (0,0),
      // deltas (10,0) and (10,10) give control (10,0) and end (20,10).
      const int32_t cdx = reader.ReadSignedBits(n), cdy = reader.ReadSignedBits(n);
      const int32_t adx = reader.ReadSignedBits(n), ady = reader.ReadSignedBits(n);
      move(cdx, cdy);
      const SPoint control = Device(pen);
      const SPoint mappedControl = mapper ? Mapped(pen) : SPoint{};
      move(adx, ady);
      *curve = Curve::Make(start, control, Device(pen));
      if (mapper && scale9Curve) *scale9Curve = Curve::Make(mappedStart, mappedControl, Mapped(pen));
    }
    devicePen = curve->P1();
    if (mapper && scale9Curve) mappedPen = scale9Curve->P1();
    else if (mapper) mappedPen = Mapped(pen);
    return 0;
  }
  const int flags = static_cast<int>(reader.ReadBits(5));
  // Change flags are 5 bits, at most 31, so kEndOfShape (128) can't be mistaken for a combination
  // of them.
  if (flags == 0) return kEndOfShape;
  if (flags & kMove) {
    const int n = static_cast<int>(reader.ReadBits(5));
    const int32_t x = reader.ReadSignedBits(n);
    const int32_t y = reader.ReadSignedBits(n);
    MovePen(x, y);
  }
  // The indices come before any new styles in the stream, so they are read with the widths and
  // counts of the current group.
  if (flags & kFill0) fill0Index = ReadIndex(fillBits, fillCount);
  if (flags & kFill1) fill1Index = ReadIndex(fillBits, fillCount);
  if (flags & kLine) lineIndex = ReadIndex(lineBits, lineCount);
  if (flags & kNewStyles) {
    // Must precede ReadStyles, which resets both counts. After a first group of 3 fills and 2
    // lines with keys 1 to 5, the base is 5 and the next fill gets key 6.
    styleBase += fillCount + lineCount;
    if (!ReadStyles()) reader.SetError();
  }
  return flags;
}

void ShapeParser::SetMaskMode(bool clipMask) {
  if (clipMask) {
    // All fill slots share this one record. The records they pointed to stay in the chain and are
    // freed with it. If the allocation fails, the slots become null, which FillAt also returns for
    // no fill.
    FillRecord* mask = AddFillRecord(0);
    if (mask) {
      mask->kind = kFillClipMask;
      mask->transparent = 1;
      if (raster && raster->surface) mask->Prepare();
    }
    for (int32_t i = 1; i <= fillCount; ++i) fills[i] = mask;
  }
  // Lines lose their fill in both modes, not just for a clip mask.
  for (int32_t i = 1; i <= lineCount; ++i) lines[i].fill = nullptr;
}

}  // namespace vxm
