/*
 * Reads glyph outlines from a font file through FreeType and turns them into the shape records of
 * an embedded font. EmbeddedFontOf asks OutlineFont::Glyph for each distinct byte of a text; Glyph
 * has FreeType walk the outline, and the callbacks feed one OutlineWriter, passed as the user
 * pointer, which tracks the pen and the bounds. Glyph relies on the face and em size that Open
 * sets.
 */
#include "tools/notice/glyph_outlines.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "tools/lib/shape_tags.h"

namespace vxm::tools {
namespace {

// Collects one glyph's contours as shape records, in em units with y down.
// Every contour has the one fill style on its left (fill 0): TrueType winds
// outer contours clockwise as seen and holes the other way, so holes stay empty.
struct OutlineWriter {
  explicit OutlineWriter(int unitsPerEm)
      : records(ShapeFormat::ForCode(2), 1, 0), scale(double(kGlyphEmUnits) / unitsPerEm) {}

  // Absolute positions are rounded and the records take differences of them, so rounding errors do
  // not add up along a contour.
  int32_t X(const FT_Vector* v) const { return int32_t(std::lround(v->x * scale)); }
  int32_t Y(const FT_Vector* v) const { return int32_t(std::lround(-v->y * scale)); }

  // Control points count too: a quadratic curve stays within the triangle of its points, so the
  // box encloses it, perhaps with room to spare.
  void Include(int32_t x, int32_t y) {
    xmin = std::min(xmin, x);
    xmax = std::max(xmax, x);
    ymin = std::min(ymin, y);
    ymax = std::max(ymax, y);
  }

  void MoveTo(int32_t x, int32_t y) {
    ShapeRecords::Change change;
    change.moveTo = std::make_pair(x, y);
    // The fill choice stays in force over later moves, so only the first one sets it.
    if (first) {
      change.fill0 = 1;
      change.fill1 = 0;
      first = false;
    }
    records.StyleChange(change);
    penX = x;
    penY = y;
    Include(x, y);
  }
  void LineTo(int32_t x, int32_t y) {
    // FreeType closes a contour with a line to its start, where the pen may already be; such empty
    // edges are dropped.
    if (x == penX && y == penY) return;
    records.Line(x - penX, y - penY);
    penX = x;
    penY = y;
    Include(x, y);
  }
  void CurveTo(int32_t cx, int32_t cy, int32_t x, int32_t y) {
    if (cx == penX && cy == penY) return LineTo(x, y);
    if (cx == x && cy == y) return LineTo(x, y);
    records.Curve(cx - penX, cy - penY, x - cx, y - cy);
    penX = x;
    penY = y;
    Include(cx, cy);
    Include(x, y);
  }

  ShapeRecords records;
  double scale;
  bool first = true;
  int32_t penX = 0, penY = 0;
  // Starts inverted so that the first point sets both ends; a glyph without contours stays
  // inverted, which Glyph tests for.
  int32_t xmin = INT32_MAX, xmax = INT32_MIN, ymin = INT32_MAX, ymax = INT32_MIN;
};

int MoveToCallback(const FT_Vector* to, void* user) {
  auto* w = static_cast<OutlineWriter*>(user);
  w->MoveTo(w->X(to), w->Y(to));
  return 0;
}

int LineToCallback(const FT_Vector* to, void* user) {
  auto* w = static_cast<OutlineWriter*>(user);
  w->LineTo(w->X(to), w->Y(to));
  return 0;
}

int ConicToCallback(const FT_Vector* control, const FT_Vector* to, void* user) {
  auto* w = static_cast<OutlineWriter*>(user);
  w->CurveTo(w->X(control), w->Y(control), w->X(to), w->Y(to));
  return 0;
}

// A cubic segment (other font formats) becomes one quadratic through the
// mean of its two control points: close enough for a notice.
int CubicToCallback(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  auto* w = static_cast<OutlineWriter*>(user);
  const int32_t x0 = w->penX, y0 = w->penY;
  const int32_t x3 = w->X(to), y3 = w->Y(to);
  // Gives the quadratic the cubic's midpoint, and is exact when the cubic is a raised quadratic:
  // from 0 to 12 with controls 6 and 10, (3 * 16 - 12) / 4 = 9.
  const int32_t cx = (3 * (w->X(c1) + w->X(c2)) - x0 - x3) / 4;
  const int32_t cy = (3 * (w->Y(c1) + w->Y(c2)) - y0 - y3) / 4;
  w->CurveTo(cx, cy, x3, y3);
  return 0;
}

}  // namespace

std::unique_ptr<OutlineFont> OutlineFont::Open(const std::string& path) {
  // Each handle is stored in the object as soon as it exists, so the destructor releases it on the
  // later failure returns.
  std::unique_ptr<OutlineFont> font(new OutlineFont());
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return nullptr;
  font->library_ = library;
  FT_Face face = nullptr;
  if (FT_New_Face(library, path.c_str(), 0, &face) != 0) return nullptr;
  font->face_ = face;
  if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) return nullptr;
  font->unitsPerEm_ = face->units_per_EM;
  const double scale = double(kGlyphEmUnits) / face->units_per_EM;
  font->ascent_ = int16_t(std::lround(face->ascender * scale));
  font->descent_ = int16_t(std::lround(-face->descender * scale));
  font->family_ = face->family_name ? face->family_name : "";
  return font;
}

OutlineFont::~OutlineFont() {
  // The face goes first, because closing the library also destroys its remaining faces.
  if (face_ != nullptr) FT_Done_Face(static_cast<FT_Face>(face_));
  if (library_ != nullptr) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

bool OutlineFont::Glyph(uint32_t character, FontGlyph* glyph) {
  auto* face = static_cast<FT_Face>(face_);
  const FT_UInt index = FT_Get_Char_Index(face, character);
  if (index == 0 && character != ' ') return false;
  // Unscaled loading gives font units for outline and advance alike, so the writer's scale is the
  // only one applied.
  if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) != 0) return false;
  if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return false;
  OutlineWriter writer(unitsPerEm_);
  FT_Outline_Funcs funcs = {};
  funcs.move_to = MoveToCallback;
  funcs.line_to = LineToCallback;
  funcs.conic_to = ConicToCallback;
  funcs.cubic_to = CubicToCallback;
  if (FT_Outline_Decompose(&face->glyph->outline, &funcs, &writer) != 0) return false;
  writer.records.EndShape();
  glyph->shape = writer.records.Finish(true);
  glyph->code = uint16_t(character);
  glyph->advance = int16_t(std::lround(face->glyph->metrics.horiAdvance * writer.scale));
  if (writer.xmin > writer.xmax) {
    glyph->bounds = RectRecord{0, 0, 0, 0, -1};
  } else {
    glyph->bounds = RectRecord{writer.xmin, writer.xmax, writer.ymin, writer.ymax, -1};
  }
  return true;
}

FontWithLayout EmbeddedFontOf(const std::string& text, OutlineFont& outlines, const std::string& name) {
  FontWithLayout font;
  font.code = 48;
  font.id = 1;
  font.flags = 0x80;
  font.name = name;
  font.ascent = outlines.ascent();
  font.descent = outlines.descent();
  // Each byte is one character code; unsigned keeps those above 127 positive. "banana" yields a,
  // b, n in ascending order, and characters without a glyph are left out.
  std::vector<unsigned char> sorted(text.begin(), text.end());
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  for (unsigned char c : sorted) {
    FontGlyph g;
    if (outlines.Glyph(c, &g)) font.glyphs.push_back(g);
  }
  return font;
}

}  // namespace vxm::tools
