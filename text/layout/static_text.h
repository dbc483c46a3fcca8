// StaticText: the glyph records of a static text object walked glyph by
// glyph (for selections, bounds, hit tests and run information), and the
// glyphs turned back into characters through their fonts' code tables.
#pragma once

#include <cstdint>

#include "core/base/geometry.h"
#include "core/base/matrix.h"

namespace vxm {

struct Character;
class DisplayObject;
class PlayerCore;
class ScriptObject;
class WideBuf;

// One glyph of the walk.
struct GlyphInfo {
  DisplayObject* object = nullptr;
  const Character* font = nullptr;  // null when the record's font is missing
  uint8_t color[4] = {0, 0, 0, 255};  // R, G, B, A
  uint32_t glyphIndex = 0;
  int32_t number = 0;          // in the whole text
  int32_t numberInRecord = 0;
  int32_t height = 0;          // twips
  int32_t advance = 0;         // twips
  SMatrix matrix;              // glyph scale and position, text matrix, display matrix
  uint8_t selected = 0;
};

// Stops the walk when it returns false.
using GlyphCallback = bool (*)(const GlyphInfo& glyph, void* argument);

class StaticText {
 public:
  // False when the object is no static text or a callback stopped. The
  // display part of the glyph matrices is `matrix`, else the object's own.
  static bool ForEachGlyph(DisplayObject* object, const SMatrix* matrix, GlyphCallback callback, void* argument);
  // The number of glyphs (0 for anything but static text).
  static int32_t GlyphCount(DisplayObject* object);
  // The characters of glyphs begin..end (inclusive, clamped). With a
  // separator, records that start a new line get it first (a record starting
  // just after the range too); *separatorUsed tells. False (out emptied) when
  // a font has no code table or the codes do not give one character each.
  static bool GetChars(DisplayObject* object, int32_t begin, int32_t end, const uint16_t* separator, WideBuf* out,
                       bool* separatorUsed);
  // Callback: unites into *(SRect*)argument the bounds of selected glyphs,
  // grown by 32 twips, through their glyph matrices.
  static bool AccumulateSelectedBounds(const GlyphInfo& glyph, void* argument);
  // The number (firstIndex + glyph number) of the glyph whose bounds hold
  // the point (edges included), else -1. With bestDistance, the glyph whose
  // bounds centre is nearest (squared distance) is kept in *bestIndex.
  static int32_t HitTestGlyph(DisplayObject* object, int32_t firstIndex, int32_t x, int32_t y,
                              double* bestDistance, int32_t* bestIndex);
  static bool IsRangeValid(DisplayObject* object, int32_t begin, int32_t end);
  static bool HasSelectedInRange(DisplayObject* object, int32_t begin, int32_t end);
  // Appends to the script array one run-information object per glyph of
  // begin..end; false when array is no Array.
  static bool GetRunInfo(PlayerCore& player, DisplayObject* object, int32_t begin, int32_t end, ScriptObject* array);
  // The glyph's box {0, advance, -ascent, descent} in glyph units; false
  // for a font without layout.
  static bool GlyphBounds(const GlyphInfo& glyph, SRect* out);
};

}  // namespace vxm
