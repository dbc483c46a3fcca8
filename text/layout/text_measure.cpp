// Run and line measurement: twips to layout units, line metrics, the start
// of a line (margins, indents, bullets), tabs, alignment and justification,
// the x of a column and the column at an x, and the per-line segment cache.
#include <cmath>
#include <cstring>
#include <vector>

#include "core/memory/mem_alloc.h"
#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/player_core.h"
#include "text/antialias/aa_settings_render.h"
#include "text/antialias/advanced_glyph_painter.h"
#include "text/fields/edit_text.h"
#include "text/layout/text_painter.h"

namespace vxm {

namespace {

constexpr uint16_t kTab = 9;
constexpr uint16_t kSpace = 32;
constexpr uint16_t kNoBreakSpace = 160;
constexpr int32_t kBulletOffsetTwips = 720;

// Opens the painter for one measuring operation.
class MeasureScope {
 public:
  // Scopes may nest, since the painter counts its Begin calls: EnsureSegments holds one while
  // EnsureLineMetrics opens another, and only the outermost opens and closes the painter.
  explicit MeasureScope(TextPainter* painter) : painter_(painter) { painter_->Begin(nullptr); }
  ~MeasureScope() { painter_->End(); }
  MeasureScope(const MeasureScope&) = delete;
  MeasureScope& operator=(const MeasureScope&) = delete;

 private:
  TextPainter* painter_;
};

int64_t Trunc(double v) { return static_cast<int64_t>(std::trunc(v)); }

}  // namespace

// Device-font fields scale by toDevice; embedded-font fields keep the value as it is unless
// deviceUnits is set and a display list can supply the device matrix. Only the a or d factor is
// used, so rotation terms and translation have no effect. With factor 0.25, a value of 7 gives
// 1.75, which the version 8 rules round to 2 and the fixed-point path cuts to 1.
int32_t EditText::ScaleToLayout(int32_t value, bool vertical) {
  SMatrix m;
  if (flags & kEditEmbedFonts) {
    if (!deviceUnits) return value;
    DisplayList* list = displayObject != nullptr ? displayObject->displayList : nullptr;
    if (list == nullptr) return value;
    list->GetDeviceMatrix(&m);
  } else {
    m = toDevice;
  }
  const bool floatRules = GetMovieVersion() >= 8 && player != nullptr && player->Version8RulesApply();
  if (floatRules) {
    SMatrix::ToFloat(&m);
    const double factor = vertical ? m.Df() : m.Af();
    const double scaled = std::nearbyint(double(value) * factor);
    // The test is written in the negative so that NaN, which fails both comparisons, is caught too
    // and returns INT32_MIN instead of reaching the cast.
    if (!(scaled > -2147483648.0 && scaled < 2147483647.0)) return scaled > 0 ? INT32_MAX : INT32_MIN;
    return static_cast<int32_t>(scaled);
  }
  SMatrix::ToFixed(&m);
  const int64_t factor = vertical ? m.d : m.a;
  const int64_t scaled = int64_t{value} * factor / 65536;
  return static_cast<int32_t>(std::clamp<int64_t>(scaled, INT32_MIN, INT32_MAX));
}

namespace {

const ParagraphFormat& ParagraphOfLine(const EditText& field, const TextLine* line) {
  // The first cell speaks for the whole line. An empty line, or an index for which the field has
  // no paragraph, falls back to the current paragraph.
  if (line != nullptr && line->count > 0) {
    const ParagraphFormat* p = field.GetParagraph(line->cells[0].paragraph);
    if (p != nullptr) return *p;
  }
  return field.currentParagraph;
}

}  // namespace

// Selects the run format of a cell (the current format when its index is unknown).
static TextFormatRecord* SelectRun(EditText& field, uint16_t run) {
  TextFormatRecord* format = field.GetRun(run);
  if (format == nullptr) format = &field.currentFormat;
  format->SelectInto(field.painter, field.GetMovieVersion());
  return format;
}

// Uses the largest ascent and the largest descent over the runs of the line, including the run of
// a final newline, and keeps the result in the line until DropCache clears valid. A null line
// yields zeroed metrics with valid at 0.
void EditText::EnsureLineMetrics(int32_t index, LineMetrics* out) {
  TextLine* line = Line(index);
  MeasureScope scope(painter);
  const int version = GetMovieVersion();
  currentFormat.EnsureMetrics(painter, version);
  if (line == nullptr) {
    if (out != nullptr) *out = LineMetrics{};
    return;
  }
  if (!line->metrics.valid) {
    const ParagraphFormat& paragraph = ParagraphOfLine(*this, line);
    LineMetrics m;
    m.leading = ScaleToLayout(paragraph.leading, true);
    if (line->count == 0) {
      m.ascent = currentFormat.ascent;
      m.descent = currentFormat.descent;
    } else {
      int32_t lastRun = -1;
      for (int32_t i = 0; i < line->count; ++i) {
        const int32_t run = line->cells[i].run;
        if (run == lastRun) continue;
        lastRun = run;
        RunFormatRecord* format = GetRun(run);
        TextFormatRecord* f = format != nullptr ? static_cast<TextFormatRecord*>(format) : &currentFormat;
        f->EnsureMetrics(painter, version);
        m.ascent = std::max(m.ascent, f->ascent);
        m.descent = std::max(m.descent, f->descent);
      }
    }
    m.height = m.ascent + m.descent + m.leading;
    // Negative leading can outweigh the glyphs: 200 + 50 - 300 gives -50, which becomes 0 from
    // version 8 and stays negative before it.
    if (version >= 8 && m.height < 0) m.height = 0;
    m.valid = 1;
    line->metrics = m;
  }
  if (out != nullptr) *out = line->metrics;
}

bool EditText::LineStart(int32_t index, LineStartValues* out) {
  const TextLine* line = Line(index);
  const ParagraphFormat& paragraph = ParagraphOfLine(*this, line);
  int32_t indent = ScaleToLayout(paragraph.indent, false);
  const TextLine* previous = Line(index - 1);
  // The indent belongs to the first line of a paragraph. A previous line with cells but no newline
  // at its end was wrapped, so this line continues the same paragraph.
  if (previous != nullptr && previous->count > 0 && !previous->EndsWithNewline()) indent = 0;
  int64_t offset = int64_t{indent} + ScaleToLayout(paragraph.blockIndent, false);
  if (paragraph.bullet) offset += ScaleToLayout(kBulletOffsetTwips, false);
  int32_t left = paragraph.leftMargin;
  int32_t right = paragraph.rightMargin;
  if (images != nullptr && index >= 0) {
    if (paragraph.ExtraLeft(uint32_t(index)) != 0) left = std::max<int32_t>(left, paragraph.ExtraLeft(uint32_t(index)));
    if (paragraph.ExtraRight(uint32_t(index)) != 0) {
      right = std::max<int32_t>(right, paragraph.ExtraRight(uint32_t(index)));
    }
  }
  out->leftMargin = ScaleToLayout(left, false);
  out->rightMargin = ScaleToLayout(right, false);
  out->offset = static_cast<int32_t>(std::clamp<int64_t>(offset, INT32_MIN, INT32_MAX));
  out->paragraph = &paragraph;
  int64_t start = int64_t{out->leftMargin} + offset;
  // From version 8 a negative indent cannot pull the start left of the bounds, though out->offset
  // still reports the value without this limit.
  if (GetMovieVersion() >= 8 && start < 0) start = 0;
  const int64_t xmin = bounds.IsEmpty() ? 0 : bounds.xmin;
  const int64_t xmax = bounds.IsEmpty() ? 0 : bounds.xmax;
  out->x0 = double(std::min(start + xmin, xmax));
  // With bounds 0 to 2000, both margins 40 and an indent of 100, x0 is 140 and available is 2000 -
  // 140 - 40 = 1820. A start beyond the right edge is held at xmax, and available never goes below
  // 0.
  out->available = static_cast<int32_t>(std::clamp<int64_t>(xmax - Trunc(out->x0) - out->rightMargin, 0, INT32_MAX));
  return true;
}

// Width of cells in the painter's formats (each run selected first); in a
// password field every cell counts as '*'.
static double MeasureCells(EditText& field, const CharCell* cells, int32_t n, double origin,
                           AaGlyphPainter* renderer) {
  if (n <= 0) return 0;
  // Only the first cell's run is selected, so callers must pass cells that share one run.
  SelectRun(field, cells[0].run);
  if ((field.flags & kEditPassword) == 0) return field.painter->RunWidth(cells, n, nullptr, renderer, origin);
  std::vector<CharCell> stars(cells, cells + n);
  for (CharCell& c : stars) c.ch = '*';
  return field.painter->RunWidth(stars.data(), n, nullptr, renderer, origin);
}

static double MeasureCells(EditText& field, const CharCell* cells, int32_t n, double origin) {
  return MeasureCells(field, cells, n, origin, field.LayoutGlyphRenderer());
}

// Measuring inside a line that is not aligned left fits glyphs to sub-pixels
// (as its runs are drawn) while the renderer fits them to pixels.
class SubPixelFitScope {
 public:
  SubPixelFitScope(AaGlyphPainter* renderer, bool notLeft)
      : renderer_(renderer != nullptr && notLeft && renderer->GetEffectiveGridFit() == kTextGridPixel ? renderer
                                                                                                   : nullptr) {
    if (renderer_ != nullptr) {
      // The value put back later is the grid fit from the object's settings, or unset without
      // settings, not the effective fit that was tested above.
      const TextRenderSettings* settings = GetTextRenderSettings(renderer_->object);
      stored_ = settings != nullptr ? settings->gridFitType : kTextGridUnset;
      renderer_->SetGridFit(kTextGridSubpixel);
    }
  }
  ~SubPixelFitScope() {
    if (renderer_ != nullptr) renderer_->SetGridFit(stored_);
  }
  SubPixelFitScope(const SubPixelFitScope&) = delete;
  SubPixelFitScope& operator=(const SubPixelFitScope&) = delete;

 private:
  AaGlyphPainter* renderer_;
  uint32_t stored_ = kTextGridUnset;
};

// The x after a tab at x.
static double TabStop(EditText& field, const CharCell& tab, double x, const LineStartValues& start) {
  const ParagraphFormat& paragraph = *start.paragraph;
  if (paragraph.tabStopCount == 0) {
    TextFormatRecord* format = SelectRun(field, tab.run);
    format->EnsureMetrics(field.painter, field.GetMovieVersion());
    const int64_t w = 4 * int64_t{format->averageWidth};
    // Goes to the next multiple of w counted from x = 0, not from the line start: with w = 100, x
    // = 130 gives 230 / 100 = 2, so 200, and x = 200 moves on to 300.
    if (w != 0) return double(Trunc(x + double(w)) / w * w);
    return x;
  }
  const int64_t base = int64_t{start.leftMargin} + (field.bounds.IsEmpty() ? 0 : field.bounds.xmin);
  for (int32_t i = 0; i < paragraph.tabStopCount; ++i) {
    const int64_t stop = int64_t{field.ScaleToLayout(static_cast<int32_t>(int64_t{paragraph.tabStops[i]} * 20), false)} +
                         base;
    // Stops are tried in array order and the first one past x wins, so they need to be ascending.
    // Past the last stop the tab has no width.
    if (double(stop) > x) return double(stop);
  }
  return x;
}

// The offset that alignment adds to x positions of a line. lineEnd is the
// x the line (or the walk) reaches; before counts the spaces that lie before
// the measured column; lastIsTab: the last segment is a tab.
static double AlignmentOffset(EditText& field, int32_t index, double lineEnd, const LineStartValues& start,
                              int32_t spacesBefore, bool lastIsTab, bool fromWalk) {
  const ParagraphFormat& paragraph = *start.paragraph;
  const TextLine* line = field.Line(index);
  if (line == nullptr || paragraph.align == kTextAlignLeft) return 0;
  const int version = field.GetMovieVersion();
  bool lastLine = index == field.lineCount - 1;
  int32_t trailing = 0;
  double trailingWidth = 0;
  if (version >= 8) {
    // From version 8 trailing spaces do not count towards the width to be aligned. Meeting a
    // newline on the way marks the line as the end of its paragraph, which justification leaves
    // unstretched.
    for (int32_t i = line->count - 1; i >= 0; --i) {
      const uint16_t c = line->cells[i].ch;
      if (IsNewline(c)) {
        lastLine = true;
        continue;
      }
      if (c != kSpace && c != kNoBreakSpace) break;
      trailingWidth += double(Trunc(MeasureCells(field, &line->cells[i], 1, 0)));
      ++trailing;
    }
  }
  double end = lineEnd - trailingWidth;
  int64_t offset = 0;
  if (paragraph.align == kTextAlignJustify) {
    if (version < 8 || lastLine) return 0;
    if (!fromWalk && line->MeasuredCount() > 0) {
      const TextFormatRecord* format = field.GetRun(line->cells[line->MeasuredCount() - 1].run);
      // Letter spacing follows the last glyph as well; taking it off lets the glyph itself, not
      // the gap after it, reach the right edge.
      if (format != nullptr) end -= field.ScaleToLayout(format->letterSpacing, false);
    }
    const int64_t w = fromWalk ? Trunc(end - start.x0) : Trunc(end) - Trunc(start.x0);
    int32_t total = 0;
    for (int32_t i = 0; i < line->count; ++i) total += line->cells[i].ch == kSpace;
    total -= trailing;
    int32_t before = spacesBefore;
    if (lastIsTab) total = before = 0;
    if (total > 0) {
      offset = int64_t{start.available} - w;
      // A column gets the share of the slack that belongs to the spaces before it: 1000 available,
      // 900 used and 2 of 4 spaces give 100 * 2 / 4 = 50. With more spaces before it than are
      // counted, it gets the whole slack.
      if (before <= total) offset = offset * before / total;
    }
  } else {
    const int64_t w = fromWalk ? Trunc(end - start.x0) : Trunc(end) - Trunc(start.x0);
    if (paragraph.align == kTextAlignRight) {
      offset = int64_t{start.available} - w - 1;
    } else if (paragraph.align == kTextAlignCenter) {
      offset = (int64_t{start.available} - w) >> 1;
    }
  }
  // A line wider than the available space is not shifted left; it keeps its start position and
  // runs over at the right.
  return offset > 0 ? double(offset) : 0;
}

// Walks the cells directly and keeps fractional widths, without touching the segment cache. The
// walk begins at the line's start x even when from is above 0, so relative together with noAlign
// gives the distance covered by the range.
double EditText::MeasureRange(int32_t index, int32_t from, int32_t to, int32_t* right, bool relative, bool noAlign,
                              double origin) {
  TextLine* line = Line(index);
  if (right != nullptr) *right = 0;
  if (line == nullptr) return 0;
  MeasureScope scope(painter);
  LineStartValues start;
  LineStart(index, &start);
  const int32_t end = std::min(to, line->MeasuredCount());
  const bool password = (flags & kEditPassword) != 0;
  double x = start.x0;
  bool lastIsTab = false;
  int32_t column = std::max(from, int32_t{0});
  while (column < end) {
    const CharCell& cell = line->cells[column];
    if (cell.ch == kTab && !password) {
      x = TabStop(*this, cell, x, start);
      lastIsTab = true;
      ++column;
      continue;
    }
    int32_t runEnd = column + 1;
    while (runEnd < end && line->cells[runEnd].run == cell.run && (line->cells[runEnd].ch != kTab || password)) {
      ++runEnd;
    }
    // The pen position goes along because pixel fitting in the renderer depends on where each
    // glyph stands.
    x += MeasureCells(*this, line->cells + column, runEnd - column, origin + x);
    lastIsTab = false;
    column = runEnd;
  }
  if (!noAlign) {
    int32_t before = 0;
    for (int32_t i = 1; i < to && i < line->count; ++i) before += line->cells[i].ch == kSpace;
    x += AlignmentOffset(*this, index, x, start, before, lastIsTab, true);
  }
  if (right != nullptr) *right = static_cast<int32_t>(Trunc(x));
  return relative ? x - start.x0 : x;
}

// The cache belongs to the line and lasts until DropCache; callers must not free it. A null result
// means there is no such line or no memory.
LineSegments* EditText::EnsureSegments(int32_t index) {
  TextLine* line = Line(index);
  if (line == nullptr) return nullptr;
  if (line->segments != nullptr) return line->segments;
  MeasureScope scope(painter);
  EnsureLineMetrics(index, nullptr);
  LineStartValues start;
  LineStart(index, &start);
  const bool password = (flags & kEditPassword) != 0;
  const int32_t end = line->MeasuredCount();
  // Exact widths for runs that start where the integer segments put them:
  // left-aligned lines that auto-size does not centre or right-align.
  AaGlyphPainter* renderer = start.paragraph->align == kTextAlignLeft && autoSize <= 1 ? LayoutGlyphRenderer() : nullptr;
  std::vector<LineSegment> pairs;
  pairs.reserve(16);
  int64_t x = Trunc(start.x0);
  int32_t column = 0;
  while (column < end) {
    const CharCell& cell = line->cells[column];
    if (cell.ch == kTab && !password) {
      const int64_t next = Trunc(TabStop(*this, cell, double(x), start));
      pairs.push_back(LineSegment{1, static_cast<int32_t>(next - x)});
      x = next;
      ++column;
      continue;
    }
    int32_t runEnd = column + 1;
    while (runEnd < end && line->cells[runEnd].run == cell.run && (line->cells[runEnd].ch != kTab || password)) {
      ++runEnd;
    }
    const int64_t width = Trunc(MeasureCells(*this, line->cells + column, runEnd - column, double(x), renderer));
    pairs.push_back(LineSegment{runEnd - column, static_cast<int32_t>(width)});
    // Positions add up truncated widths, so segments of 10.7 and 5.6 end at 15 when starting from
    // 0, where MeasureRange keeps the fractions and reaches 16.3.
    x += width;
    column = runEnd;
  }
  auto* cache = static_cast<LineSegments*>(MemAlloc(sizeof(LineSegments)));
  if (cache == nullptr) return nullptr;
  cache->count = static_cast<int32_t>(pairs.size());
  cache->pairs = nullptr;
  if (!pairs.empty()) {
    cache->pairs = static_cast<LineSegment*>(MemAlloc(sizeof(LineSegment) * pairs.size()));
    if (cache->pairs == nullptr) {
      MemFree(cache);
      return nullptr;
    }
    std::memcpy(cache->pairs, pairs.data(), sizeof(LineSegment) * pairs.size());
  }
  line->segments = cache;
  return cache;
}

// Takes whole segments from the cache and measures only the part of the segment that column cuts.
// With segments of 5 cells at width 100 and 3 cells at 60, x0 = 40 and column 7, it measures 2
// cells and adds their width to 140.
double EditText::GetColumnX(int32_t index, int32_t column, int32_t* right, bool noAlign, int32_t* lastKerning) {
  if (lastKerning != nullptr) *lastKerning = 0;
  if (right != nullptr) *right = 0;
  TextLine* line = Line(index);
  if (line == nullptr) return 0;
  MeasureScope scope(painter);
  LineSegments* segments = EnsureSegments(index);
  if (segments == nullptr) return 0;
  LineStartValues start;
  LineStart(index, &start);
  double x = start.x0;
  double result = 0;
  bool found = false;
  int32_t first = 0;
  bool lastIsTab = false;
  for (int32_t s = 0; s < segments->count; ++s) {
    const LineSegment& seg = segments->pairs[s];
    const bool isTab = seg.cells == 1 && line->cells[first].ch == kTab && (flags & kEditPassword) == 0;
    if (!found && column == first) {
      result = x;
      found = true;
    } else if (!found && column > first && column < first + seg.cells && !isTab) {
      SelectRun(*this, line->cells[first].run);
      AaGlyphPainter* renderer = LayoutGlyphRenderer();
      SubPixelFitScope fit(renderer, start.paragraph->align != kTextAlignLeft);
      double width = 0;
      if (flags & kEditPassword) {
        width = MeasureCells(*this, line->cells + first, column - first, x, renderer);
      } else {
        width = painter->RunWidth(line->cells + first, column - first, lastKerning, renderer, x);
      }
      result = x + width;
      found = true;
    }
    // The walk goes on after the column is found because AlignmentOffset needs the x at the end of
    // the whole line.
    x += seg.width;
    first += seg.cells;
    lastIsTab = isTab;
  }
  // Columns at the final newline or past the last cell lie at the line end.
  if (!found) result = x;
  double offset = 0;
  if (!noAlign) {
    int32_t before = 0;
    for (int32_t i = 0; i < column && i < line->count; ++i) before += line->cells[i].ch == kSpace;
    offset = AlignmentOffset(*this, index, x, start, before, lastIsTab, false);
  }
  if (right != nullptr) *right = static_cast<int32_t>(Trunc(x + offset));
  return result + offset;
}

// Binary search, which relies on x growing with the column. Without an exact hit the result is the
// first column past x: with columns at 0, 100 and 200, x = 150 gives 2. The result equals the cell
// count when x lies past the last column.
int32_t EditText::ColumnAtX(int32_t index, int32_t x, bool noAlign) {
  const TextLine* line = Line(index);
  if (line == nullptr) return 0;
  MeasureScope scope(painter);
  int32_t low = 0;
  int32_t high = line->count - 1;
  while (low <= high) {
    const int32_t mid = (low + high) / 2;
    const int64_t at = Trunc(GetColumnX(index, mid, nullptr, noAlign, nullptr));
    if (at == x) return mid;
    if (x < at) {
      high = mid - 1;
    } else {
      low = mid + 1;
    }
  }
  return low;
}

}  // namespace vxm
