/*
 * Walks the glyphs of a static text object and answers questions about them: count, characters,
 * hit tests, selection and per-glyph script information. ForEachGlyph decodes the text records,
 * tracks font, colour and pen position, and passes one GlyphInfo per glyph to a callback, whose
 * state travels through the void pointer; a callback returning false ends the walk. GetChars reads
 * the records itself, because it needs their line positions and code tables. Glyph numbers start
 * at 0 and run on across all records of the object.
 */
#include "text/layout/static_text.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "core/base/code_pages.h"
#include "core/script/script_object.h"
#include "core/script/script_value.h"
#include "core/script/wide_buf.h"
#include "player/movie/character.h"
#include "player/display/display_object.h"
#include "player/movie/font_glyphs.h"
#include "player/player_core.h"
#include "player/movie/sprite.h"
#include "player/movie/static_text_records.h"
#include "player/display/static_text_selection.h"
#include "player/movie/tag_codes.h"
#include "text/layout/embedded_font.h"

namespace vxm {

namespace {

constexpr uint32_t kShiftJisCodePage = 932;
constexpr int32_t kHighlightMargin = 32;     // twips around a glyph's box
constexpr int32_t kDistanceComponentLimit = 32767;

// The glyph scale of a record: height / em, as float (version-8 rules) or 16.16.
void GlyphScale(int32_t height, int32_t em, bool rules8, SMatrix* out) {
  if (rules8) {
    const float s = float(double(height) / em);
    SMatrix::SetFloatScale(s, s, out);
  } else {
    // The integer division comes first: em 1024 gives 64 per unit, so height 240 becomes 15360,
    // which is 0.234375 in 16.16.
    const int32_t s = (65536 / em) * height;
    SMatrix::SetScale(s, s, out);
  }
}

// The code table kind of a font: wide codes, Shift-JIS codes.
struct CodeTable {
  const Character* font = nullptr;
  bool wide = false;
  bool shiftJis = false;
};

// On failure the output may already be partly filled, so callers must go by the returned flag,
// which GetChars keeps as hasTable.
bool CodeTableOf(const Character* font, CodeTable* out) {
  FontGlyphs glyphs(font);
  if (!glyphs.valid()) return false;
  out->font = font;
  out->wide = glyphs.WideCodes();
  if (font->tagCode == kTagFontDef) {
    char name[256];
    uint8_t flags = 0;
    if (!glyphs.InfoName(name, &flags)) return false;
    out->shiftJis = (flags & 0x20) != 0;
  } else {
    out->shiftJis = (font->fontFlags & 0x40) != 0;
  }
  return true;
}

// One text record as the character conversion sees it.
struct RecordChars {
  CodeTable table;
  bool hasTable = false;
  int32_t y = 0;
  int32_t height = 0;
  // Set when the separator belongs before this record's first glyph.
  bool newLine = false;
  std::vector<uint32_t> glyphs;
};

// Appends the narrow bytes of a record, converted from its code page.
bool FlushNarrow(std::vector<char>* narrow, bool shiftJis, WideBuf* out) {
  if (narrow->empty()) return true;
  const uint32_t page = shiftJis ? kShiftJisCodePage : GetSystemCodePage();
  // There is room for one unit per byte; a double-byte character needs only one unit for its two
  // bytes.
  std::vector<uint16_t> units(narrow->size() + 1);
  const long n = CodePageToUtf16(page, narrow->data(), narrow->size(), units.data(), units.size());
  // The buffer is emptied even when the conversion fails, so no bytes carry over into the next
  // record.
  narrow->clear();
  return n >= 0 && out->AppendChars(units.data(), static_cast<uint32_t>(n));
}

bool CountGlyph(const GlyphInfo&, void* argument) {
  ++*static_cast<int32_t*>(argument);
  return true;
}

struct HitState {
  SPoint point;
  int32_t firstIndex = 0;
  // Read as well as written: the caller sets a starting distance, and can carry it through several
  // objects to find the nearest glyph of them all.
  double* bestDistance = nullptr;
  int32_t* bestIndex = nullptr;
  int32_t hit = -1;
  bool rules8 = false;
};

// Stops at the first glyph whose box contains the point. Glyphs without a font or bounds are
// passed over.
bool HitGlyph(const GlyphInfo& glyph, void* argument) {
  auto* state = static_cast<HitState*>(argument);
  SRect box;
  if (glyph.font == nullptr || !StaticText::GlyphBounds(glyph, &box)) return true;
  if (state->bestDistance != nullptr) {
    SRect mapped;
    SMatrix::TransformRect(glyph.matrix, box, &mapped);
    // The distance runs to the centre of the glyph's box after mapping, and is kept squared: 30
    // across and 40 down gives 2500.
    const double dx = double(state->point.x) - (double(mapped.xmin) + mapped.xmax) / 2;
    const double dy = double(state->point.y) - (double(mapped.ymin) + mapped.ymax) / 2;
    // Glyphs too far off along either axis don't compete for nearest. On equal distances the
    // earlier glyph stays, as the test below is strict.
    if (std::fabs(dx) < kDistanceComponentLimit && std::fabs(dy) < kDistanceComponentLimit) {
      const double d = dx * dx + dy * dy;
      if (d < *state->bestDistance) {
        *state->bestDistance = d;
        *state->bestIndex = state->firstIndex + glyph.number;
      }
    }
  }
  // The point is brought into the glyph's own space instead of testing the mapped box, which for
  // rotated text would be larger than the glyph's box.
  SMatrix inverse;
  SMatrix::Invert(glyph.matrix, &inverse, state->rules8);
  SPoint local;
  SMatrix::TransformPoint(inverse, state->point, &local);
  if (local.x >= box.xmin && local.x <= box.xmax && local.y >= box.ymin && local.y <= box.ymax) {
    state->hit = state->firstIndex + glyph.number;
    return false;
  }
  return true;
}

struct RangeState {
  int32_t begin = 0;
  int32_t end = 0;
  bool found = false;
};

bool SelectedInRange(const GlyphInfo& glyph, void* argument) {
  auto* range = static_cast<RangeState*>(argument);
  if (glyph.number >= range->begin && glyph.number <= range->end && glyph.selected) {
    range->found = true;
    return false;
  }
  // Both ends of the range count. Once the last glyph in it has been looked at the walk stops, as
  // later ones can't change the answer.
  return glyph.number < range->end;
}

struct RunInfoState {
  PlayerCore* player = nullptr;
  ScriptObject* array = nullptr;
  int32_t begin = 0;
  int32_t end = 0;
  // Needed apart from the callback's result, since returning false also marks the ordinary stop
  // behind the range.
  bool failed = false;
};

// The name a font goes by: its own for fonts with layout, else its font information's.
void FontName(const Character* font, char name[256]) {
  name[0] = 0;
  if (font == nullptr) return;
  if (font->tagCode == kTagFontDef) {
    uint8_t flags = 0;
    if (!FontGlyphs(font).InfoName(name, &flags)) name[0] = 0;
    return;
  }
  StoredFontName(font, name);
}

bool AddRunInfo(const GlyphInfo& glyph, void* argument) {
  auto* state = static_cast<RunInfoState*>(argument);
  if (glyph.number < state->begin) return true;
  // Glyph numbers only grow, so nothing after this one can be in the range.
  if (glyph.number > state->end) return false;
  PlayerCore& p = *state->player;
  ScriptValue info;
  if (!info.SetNewObject(p)) {
    state->failed = true;
    return false;
  }
  ScriptObject* o = info.Object();
  char name[256];
  FontName(glyph.font, name);
  const int version = p.GetCurrentVersion();
  ScriptValue text;
  text.SetStringCopy(p, name, version);
  o->PutByName(p, "font", text, 0);
  // Packed as alpha, red, green, blue from the top byte down. It is passed as a double because
  // opaque colours exceed a signed 32-bit integer: opaque black is 4278190080.
  const uint32_t colour = uint32_t{glyph.color[3]} << 24 | uint32_t{glyph.color[0]} << 16 |
                          uint32_t{glyph.color[1]} << 8 | glyph.color[2];
  o->PutNumberByName(p, "color", double(colour));
  o->PutNumberByName(p, "indexInRun", glyph.numberInRecord);
  // Twips to pixels: 240 becomes 12.
  o->PutNumberByName(p, "height", glyph.height * 0.05);
  // Takes the font size back out of the matrix: with height 240 and an em of 1024 the scale
  // 0.234375 times 1024 / 240 is 1. A height of 0 gives 0 and avoids the division.
  const double toUnits = glyph.height != 0 ? 1024.0 / glyph.height : 0.0;
  o->PutNumberByName(p, "matrix_a", glyph.matrix.GetA() * toUnits);
  o->PutNumberByName(p, "matrix_b", glyph.matrix.GetB() * toUnits);
  o->PutNumberByName(p, "matrix_c", glyph.matrix.GetC() * toUnits);
  o->PutNumberByName(p, "matrix_d", glyph.matrix.GetD() * toUnits);
  o->PutNumberByName(p, "matrix_tx", glyph.matrix.tx / 20.0);
  o->PutNumberByName(p, "matrix_ty", glyph.matrix.ty / 20.0);
  o->PutBoolByName(p, "selected", glyph.selected != 0);
  SRect box;
  if (glyph.font != nullptr && StaticText::GlyphBounds(glyph, &box)) {
    // The corners go round the box, so neighbouring numbers share an edge even after rotation.
    // Without bounds the object simply has no corner properties.
    const SPoint corners[4] = {{box.xmin, box.ymin}, {box.xmax, box.ymin}, {box.xmax, box.ymax}, {box.xmin, box.ymax}};
    for (int k = 0; k < 4; ++k) {
      SPoint c;
      SMatrix::TransformPoint(glyph.matrix, corners[k], &c);
      char key[16];
      std::snprintf(key, sizeof key, "corner%dx", k);
      o->PutNumberByName(p, key, c.x / 20.0);
      std::snprintf(key, sizeof key, "corner%dy", k);
      o->PutNumberByName(p, key, c.y / 20.0);
    }
  }
  if (state->array->AppendElement(p, info, 0) == nullptr) {
    state->failed = true;
    return false;
  }
  return true;
}

}  // namespace

// Returns true when the records were walked to their end, and false both for an unreadable object
// and for a walk the callback stopped, so callers that care must keep their own flag. A given
// matrix replaces the object's own.
bool StaticText::ForEachGlyph(DisplayObject* object, const SMatrix* matrix, GlyphCallback callback, void* argument) {
  if (object == nullptr || object->character == nullptr) return false;
  StaticTextReader records(object->character);
  if (!records.valid()) return false;
  const bool rules8 = object->Version8Rules();
  SMatrix text;
  {
    SMatrix local = records.matrix;
    SMatrix outer = matrix != nullptr ? *matrix : object->matrix;
    SMatrix::Concat(&local, &outer, &text);
  }
  const auto* selection = static_cast<const StaticTextSelection*>(object->extras().staticTextSelection);
  const Sprite* movie = object->character->movie;

  // Lives across all records: a record that sets no font or colour goes on with the previous one.
  GlyphInfo info;
  info.object = object;
  SMatrix scale;
  SMatrix::SetIdentity(&scale, rules8);
  uint32_t x = 0, y = 0;  // twips; advances wrap like the 32-bit sums they are
  TextRecordFields record;
  while (records.NextRecord(&record)) {
    if (record.flags & TextRecordFields::kFont) {
      const Character* font = movie != nullptr ? movie->FindCharacter(record.fontId) : nullptr;
      FontGlyphs glyphs(font);
      info.font = glyphs.valid() ? font : nullptr;
      info.height = record.height;
      // A font that can't be read still gets a scale, from an em of 1024. Its glyphs are reported
      // with a null font, so numbering and positions stay right and callbacks must test for it.
      GlyphScale(record.height, glyphs.valid() ? glyphs.EmSquare() : 1024, rules8, &scale);
    }
    if (record.flags & TextRecordFields::kColour) {
      info.color[0] = record.red;
      info.color[1] = record.green;
      info.color[2] = record.blue;
      info.color[3] = record.alpha;
    }
    // An offset sets the pen outright; a record without one continues where the last advance left
    // it.
    if (record.flags & TextRecordFields::kXOffset) x = static_cast<uint32_t>(int32_t{record.x});
    if (record.flags & TextRecordFields::kYOffset) y = static_cast<uint32_t>(int32_t{record.y});
    for (int32_t i = 0; i < record.glyphCount; ++i) {
      int32_t advance = 0;
      // Data that ends in the middle of a record counts as the end of the text, not as a failure.
      if (!records.NextGlyph(&info.glyphIndex, &advance)) return true;
      info.numberInRecord = i;
      info.advance = advance;
      info.selected = selection != nullptr && selection->IsSelected(uint32_t(info.number)) ? 1 : 0;
      SMatrix g = scale;
      // The pen position goes in before the concatenation, so it is transformed together with the
      // glyph's scale.
      g.tx = static_cast<int32_t>(x);
      g.ty = static_cast<int32_t>(y);
      SMatrix::Concat(&g, &text, &info.matrix);
      if (!callback(info, argument)) return false;
      x += static_cast<uint32_t>(advance);
      ++info.number;
    }
  }
  return true;
}

int32_t StaticText::GlyphCount(DisplayObject* object) {
  int32_t n = 0;
  ForEachGlyph(object, nullptr, &CountGlyph, &n);
  return n;
}

// begin and end are inclusive glyph numbers and are clamped, not refused. The first pass collects
// the records, the second converts the glyphs in range. An unreadable or empty text returns false
// before out is touched.
bool StaticText::GetChars(DisplayObject* object, int32_t begin, int32_t end, const uint16_t* separator, WideBuf* out,
                          bool* separatorUsed) {
  if (separatorUsed != nullptr) *separatorUsed = false;
  if (object == nullptr || object->character == nullptr || out == nullptr) return false;
  StaticTextReader reader(object->character);
  if (!reader.valid()) return false;
  const Sprite* movie = object->character->movie;

  // First pass: the records with their code tables, positions and glyphs.
  std::vector<RecordChars> records;
  TextRecordFields fields;
  RecordChars current;
  int32_t y = 0;
  int32_t height = 0;
  int32_t glyphTotal = 0;
  while (reader.NextRecord(&fields)) {
    if (fields.flags & TextRecordFields::kFont) {
      const Character* font = movie != nullptr ? movie->FindCharacter(fields.fontId) : nullptr;
      // Kept in current, because later records without a font of their own use the same table.
      current.hasTable = CodeTableOf(font, &current.table);
      height = fields.height;
    }
    if (fields.flags & TextRecordFields::kYOffset) y = fields.y;
    RecordChars r;
    r.table = current.table;
    r.hasTable = current.hasTable;
    r.y = y;
    r.height = height;
    r.glyphs.reserve(fields.glyphCount);
    for (int32_t i = 0; i < fields.glyphCount; ++i) {
      uint32_t index = 0;
      int32_t advance = 0;
      if (!reader.NextGlyph(&index, &advance)) break;
      r.glyphs.push_back(index);
    }
    glyphTotal += static_cast<int32_t>(r.glyphs.size());
    records.push_back(std::move(r));
  }

  int32_t separatorLength = 0;
  while (separator != nullptr && separator[separatorLength] != 0) ++separatorLength;
  int32_t total = glyphTotal;
  if (separatorLength > 0) {
    for (size_t k = 1; k < records.size(); ++k) {
      // A record starts a new line when it lies below the previous one by more than its height:
      // after y = 0 and height 240, y = 300 does and y = 240 does not. separatorUsed reports such
      // a line anywhere in the text, even outside the range.
      if (records[k].y > records[k - 1].y + records[k - 1].height) {
        records[k].newLine = true;
        total += separatorLength;
        if (separatorUsed != nullptr) *separatorUsed = true;
      }
    }
  }
  if (total <= 0) return false;
  if (begin < 0) begin = 0;
  if (end > total - 1) end = total - 1;
  if (begin > total - 1) begin = total - 1;
  if (end < begin) end = begin;

  // Second pass: the glyphs of the range through the code tables.
  out->Free();
  int32_t index = 0;
  int32_t converted = 0;
  int32_t separators = 0;
  std::vector<char> narrow;
  for (const RecordChars& r : records) {
    // index counts glyphs alone. The + 1 lets in the separator right behind the range: with five
    // glyphs on the first line and the range 0 to 4, the next record starts at 5 and its separator
    // is still added.
    if (r.newLine && separatorLength > 0 && index >= begin && index <= end + 1) {
      if (!out->AppendChars(separator, static_cast<uint32_t>(separatorLength))) return false;
      ++separators;
    }
    if (index > end) break;
    for (uint32_t glyph : r.glyphs) {
      if (index >= begin && index <= end) {
        // A record without a code table fails the call only if one of its glyphs is wanted.
        if (!r.hasTable) {
          out->Free();
          return false;
        }
        uint16_t code = 0;
        if (!FontGlyphs(r.table.font).CodeAt(glyph, &code)) {
          out->Free();
          return false;
        }
        ++converted;
        // Shift-JIS codes go out as bytes, high byte first, so 0x82A0 gives 0x82, 0xA0. Other wide
        // codes are taken as UTF-16 units directly, and narrow ones wait in the buffer for
        // conversion.
        if (r.table.wide && r.table.shiftJis) {
          if (code >> 8) narrow.push_back(static_cast<char>(code >> 8));
          narrow.push_back(static_cast<char>(code & 0xFF));
        } else if (r.table.wide) {
          if (!out->AppendChar(code)) return false;
        } else {
          narrow.push_back(static_cast<char>(code & 0xFF));
        }
      }
      ++index;
    }
    // Flushed after each record, because the next may use another code page and its separator must
    // come after these characters.
    if (!FlushNarrow(&narrow, r.table.shiftJis, out)) {
      out->Free();
      return false;
    }
  }
  // Every glyph must have given exactly one unit: five glyphs and one separator of two units make
  // 7. Otherwise positions in the text would no longer match glyph numbers, and the text is
  // dropped.
  if (static_cast<int32_t>(out->length()) != converted + separators * separatorLength) {
    out->Free();
    return false;
  }
  return true;
}

bool StaticText::GlyphBounds(const GlyphInfo& glyph, SRect* out) {
  return glyph.object != nullptr && glyph.font != nullptr &&
         glyph.object->GetStaticGlyphMetrics(glyph.font, glyph.glyphIndex, out);
}

// A callback for ForEachGlyph. The argument is a rectangle that the caller sets up beforehand,
// since each selected glyph's box is merged into it.
bool StaticText::AccumulateSelectedBounds(const GlyphInfo& glyph, void* argument) {
  SRect box;
  if (glyph.font == nullptr || !glyph.selected || !GlyphBounds(glyph, &box)) return true;
  // A negative inset grows the box. This happens before mapping, so the margin is scaled and
  // rotated along with the glyph.
  SRect::Inset(-kHighlightMargin, &box);
  SRect mapped;
  SMatrix::TransformRect(glyph.matrix, box, &mapped);
  auto* bounds = static_cast<SRect*>(argument);
  SRect::Union(*bounds, mapped, bounds);
  return true;
}

int32_t StaticText::HitTestGlyph(DisplayObject* object, int32_t firstIndex, int32_t x, int32_t y,
                                 double* bestDistance, int32_t* bestIndex) {
  HitState state;
  state.point = SPoint{x, y};
  state.firstIndex = firstIndex;
  // The nearest glyph is tracked only when both pointers are given. The exact hit is returned
  // either way, or -1 without one.
  state.bestDistance = bestIndex != nullptr ? bestDistance : nullptr;
  state.bestIndex = bestIndex;
  state.rules8 = object != nullptr && object->Version8Rules();
  ForEachGlyph(object, nullptr, &HitGlyph, &state);
  return state.hit;
}

bool StaticText::IsRangeValid(DisplayObject* object, int32_t begin, int32_t end) {
  // The cheap tests come first and spare the walk over all glyphs. A text without glyphs has no
  // valid range.
  return begin >= 0 && begin <= end && end < GlyphCount(object);
}

bool StaticText::HasSelectedInRange(DisplayObject* object, int32_t begin, int32_t end) {
  RangeState range{begin, end, false};
  ForEachGlyph(object, nullptr, &SelectedInRange, &range);
  return range.found;
}

bool StaticText::GetRunInfo(PlayerCore& player, DisplayObject* object, int32_t begin, int32_t end,
                            ScriptObject* array) {
  if (array == nullptr || array->classCode() != kClassArray) return false;
  RunInfoState state;
  state.player = &player;
  state.array = array;
  state.begin = begin;
  state.end = end;
  // The walk's result is ignored, because it is also false when the end of the range stops it. An
  // object without readable text therefore succeeds and adds nothing.
  ForEachGlyph(object, nullptr, &AddRunInfo, &state);
  return !state.failed;
}

}  // namespace vxm
