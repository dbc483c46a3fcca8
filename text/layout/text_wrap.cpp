// Word wrap: lines too wide for the field are split at break opportunities
// and lines that no longer end a paragraph pull up the following line. One
// procedure for movies of version 8 and later, one for older movies, and
// the single-line reflow that movies below version 7 run after edits.
#include <cmath>

#include "core/memory/mem_alloc.h"
#include "text/antialias/aa_settings_render.h"
#include "text/antialias/advanced_glyph_painter.h"
#include "text/fields/edit_text.h"
#include "text/fields/inline_image.h"
#include "text/layout/line_breaks.h"
#include "text/layout/text_painter.h"

namespace vxm {

namespace {

constexpr uint16_t kSpace = 32;
constexpr uint16_t kNoBreakSpace = 0xA0;

int64_t Trunc(double v) { return static_cast<int64_t>(std::trunc(v)); }

}  // namespace

// The break test after cell k of a line: its character and the next one of
// the line (0 past its end); below version 6 the older rule with the run's
// double-byte bit.
static bool BreakAfterCell(EditText& field, const TextLine* line, int32_t k, int language) {
  // An index outside the line is no break, so scans need no range check of their own here.
  if (k < 0 || k >= line->count) return false;
  const uint32_t here = line->cells[k].ch;
  const uint32_t next = k + 1 < line->count ? line->cells[k + 1].ch : 0;
  if (field.GetMovieVersion() < 6) {
    const RunFormatRecord* run = field.GetRun(line->cells[k].run);
    const bool doubleByte = run != nullptr && (run->styleFlags & kTextDoubleByte) != 0;
    return CodePageRule(here, next, doubleByte);
  }
  return BreakAllowedForWrap(here, next, language, false);
}

// Moves the cells [split, n) of line i to a new line after it; false when
// memory runs out.
// The advanced renderer measures the line with pixel-fitted exact widths:
// it is in use with grid fit "pixel" and the line's paragraph is left-aligned.
static bool PreciseWrapping(EditText& field, int32_t i) {
  const AaGlyphPainter* renderer = field.LayoutGlyphRenderer();
  if (renderer == nullptr || renderer->GetEffectiveGridFit() != kTextGridPixel) return false;
  LineStartValues start;
  return field.LineStart(i, &start) && start.paragraph != nullptr && start.paragraph->align == kTextAlignLeft;
}

// The tail is copied to the new line before it is cut from the old one. If the copy fails, the new
// line is removed again and the text is as before.
static bool SplitLine(EditText& field, int32_t i, int32_t split) {
  TextLine* line = field.Line(i);
  if (!field.InsertLine(i + 1)) return false;
  TextLine* next = field.Line(i + 1);
  const int32_t n = line->count - split;
  if (!next->InsertCells(0, line->cells + split, n, false)) {
    field.DeleteLines(i + 1, i + 1);
    return false;
  }
  line->DeleteCells(split, n);
  return true;
}

// Wrap limits of a line: left = min(bounds left + left margin, bounds
// right), right = max(bounds left, bounds right - right margin[, left]).
static void WrapLimits(EditText& field, int32_t i, bool atLeastLeft, int64_t* left, int64_t* right) {
  LineStartValues start;
  field.LineStart(i, &start);
  // Taken as 64-bit values so that adding or subtracting margins cannot overflow. Bounds of 0 to
  // 2000 with margins of 100 and 40 give 100 and 1960.
  const int64_t xmin = field.bounds.xmin;
  const int64_t xmax = field.bounds.xmax;
  *left = std::min(xmin + start.leftMargin, xmax);
  *right = std::max(xmin, xmax - start.rightMargin);
  // Margins wider than the field can put right below left: bounds of 0 to 200 with margins of 500
  // and 300 give left 200 and right 0. Raising right to left keeps the room from going negative.
  if (atLeastLeft) *right = std::max(*right, *left);
}

// Step "nothing moved": split after an inner line end, add the empty line
// after a final line end, or pull up the next line. True when the caller
// should go on with line *next (a split or a join); false when done.
static bool NothingMoved(EditText& field, int32_t i, int32_t* next) {
  TextLine* line = field.Line(i);
  const int32_t n = line->count;
  // The last cell is left out, because a line end there is already in its place and is handled
  // below.
  for (int32_t k = 0; k < n - 1; ++k) {
    if (IsNewline(line->cells[k].ch)) {
      if (!SplitLine(field, i, k + 1)) return false;
      *next = i + 1;
      return true;
    }
  }
  if (line->EndsWithNewline()) {
    // Only the last line needs an empty line after its line end, as the place for what follows.
    // Any other line is complete and just has its images placed.
    if (i == field.lineCount - 1) {
      field.InsertLine(i + 1);
    } else {
      field.PlaceImagesOnLine(n, line, i, false);
    }
    return false;
  }
  TextLine* following = field.Line(i + 1);
  if (following == nullptr) return false;
  // The cells are copied up before the following line is deleted, so running out of memory loses
  // no text. The joined line is then handled again from its start, as it may now be too wide.
  if (following->count > 0 && !line->InsertCells(n, following->cells, following->count, false)) return false;
  field.DeleteLines(i + 1, i + 1);
  *next = i;
  return true;
}

void EditText::Relayout(int32_t first, int32_t keepTail) {
  if (first < 0) first = 0;
  painter->Begin(nullptr);
  ResetImageFlow(first);
  const int version = GetMovieVersion();
  int32_t average = 0;
  // lineCount is read again on each pass, since wrapping adds and removes lines. The index may
  // equal lineCount, and both wrap procedures accept a line that does not exist.
  for (int32_t i = first; i <= lineCount - keepTail;) {
    if (i == first) {
      const TextLine* line = Line(i);
      if (line != nullptr && line->count > 0 && (flags & kEditWordWrap)) {
        const double width = MeasureRange(i, 0, line->count, nullptr, true, true, 0);
        // Mean cell width of the first line, reused as a guess for all later ones: 50 cells over
        // 12000 units give 240. It stays 0 without word wrap or with an empty first line, and the
        // guess is then not used.
        average = static_cast<int32_t>(Trunc(width) / line->count);
      }
    }
    if (version >= 8) {
      i = WrapLine(i, average) + 1;
    } else {
      WrapLineV7(i, average);
      ++i;
    }
  }
  // The lines may have changed, so the stored size values are reset rather than kept.
  autoSizeValid = 0;
  maxLineWidth = -1;
  maxLineHeight = -1;
  painter->End();
}

// Carries on through the lines it splits off and those it pulls up until NothingMoved reports the
// end, and returns the index of the last line handled. Relayout continues with the line after it.
int32_t EditText::WrapLine(int32_t i, int32_t average) {
  const int language = GetFontLanguage();
  for (;;) {
    TextLine* line = Line(i);
    if (line == nullptr) return i;
    const int32_t n = line->count;
    bool moved = false;
    if ((flags & kEditWordWrap) && n > 0 && !bounds.IsEmpty()) {
      if (i == 0 && images != nullptr && images->first) PlaceImagesOnLine(0, line, 0, true);
      int64_t left = 0;
      int64_t right = 0;
      WrapLimits(*this, i, true, &left, &right);
      // Last cell that may belong to this line: the first line end, or the final cell without one.
      // The forward search stops here, so text after a line end is not drawn in.
      int32_t last = n - 1;
      for (int32_t k = 0; k < n; ++k) {
        if (IsNewline(line->cells[k].ch)) {
          last = k;
          break;
        }
      }
      int32_t estimate = last;
      if (average > 0) {
        const int64_t q = (right - left) / average;
        // Turns the room into a cell index: 2400 units at an average of 240 give q = 10 and index
        // 9. A q of 1 stays 1, and a q of 0 leaves the guess at the last cell.
        if (q != 0) estimate = static_cast<int32_t>(std::min<int64_t>(q - 1 == 0 ? q : q - 1, INT32_MAX));
        if (estimate >= n) estimate = last;
      }
      auto width = [&](int32_t from, int32_t to) { return MeasureRange(i, from, to, nullptr, true, true, 0); };
      int32_t e = estimate;
      bool found = false;
      double w = 0;
      // Back from the estimate to a break opportunity, and the width there.
      auto snapBack = [&] {
        e = estimate;
        found = false;
        for (int32_t k = estimate; k >= 0; --k) {
          if (BreakAfterCell(*this, line, k, language)) {
            e = k;
            found = true;
            break;
          }
        }
        w = MeasureRange(i, 0, std::min(e + 1, n), nullptr, false, true, 0);
      };
      snapBack();
      // Exact, pixel-fitted widths of a left-aligned line: the estimate
      // shrinks in proportion before any stepping.
      if (w > double(right) && e != 0 && PreciseWrapping(*this, i)) {
        while (e != 0 && w > double(right)) {
          // With left 100, right 2000, e = 40 and w = 2500 the new guess is 1900 * 40 / 2400, cut
          // to 31. As w exceeds right, the quotient is below e, so each round shrinks e and the
          // loop ends.
          estimate = Trunc(w) == left ? 0 : static_cast<int32_t>(Trunc(double(right - left) * e / (w - double(left))));
          snapBack();
        }
      }
      if (w > double(right)) {
        if (found) {
          // Goes back one break at a time and subtracts the width of the cells dropped, j + 1 to
          // e, instead of measuring the line again.
          for (;;) {
            int32_t j = e - 1;
            while (j >= 0 && !BreakAfterCell(*this, line, j, language)) --j;
            if (j < 0) break;
            w -= width(j + 1, std::min(e + 1, n));
            e = j;
            if (w <= double(right)) break;
          }
        }
        // No break fits, so cells are dropped singly. Cell 0 always stays, so even a field
        // narrower than one character moves text forward.
        while (e > 0 && w > double(right)) {
          w -= width(e, std::min(e + 1, n));
          --e;
        }
      } else if (w < double(right)) {
        // There is room left, so whole pieces up to the next break are added while they fit.
        // further records that a piece was refused.
        bool further = false;
        for (int32_t from = e + 1; w < double(right);) {
          int32_t k = from;
          while (k <= last && !BreakAfterCell(*this, line, k, language)) ++k;
          if (k > last) break;
          const double w2 = w + width(e + 1, std::min(k + 1, n));
          if (w2 > double(right)) {
            further = true;
            break;
          }
          e = k;
          w = w2;
          from = k + 1;
        }
        // With no break left before the end, the remainder is taken as a whole or not at all.
        if (!further && e < last && w + width(e + 1, last + 1) < double(right)) e = last;
      }
      if (e < 0 || !IsNewline(line->cells[e].ch)) {
        while (e + 1 < n && (line->cells[e + 1].ch == kSpace || line->cells[e + 1].ch == kNoBreakSpace)) ++e;
        if (e + 1 < n && IsNewline(line->cells[e + 1].ch)) ++e;
      }
      const int32_t split = e + 1;
      // A split equal to n means that the whole line fits. Nothing moves then, and NothingMoved
      // decides whether to pull up the next line.
      if (split > 0 && split < n) {
        if (!SplitLine(*this, i, split)) return i;
        PlaceImagesOnLine(split, Line(i), i, false);
        ++i;
        moved = true;
      }
    }
    if (moved) continue;
    int32_t next = i;
    if (!NothingMoved(*this, i, &next)) return i;
    i = next;
  }
}

// Returns after its first width split and leaves the remainder to Relayout's next step, unlike
// WrapLine, which follows the text itself.
void EditText::WrapLineV7(int32_t i, int32_t average) {
  const int language = GetFontLanguage();
  for (;;) {
    TextLine* line = Line(i);
    if (line == nullptr) return;
    const int32_t n = line->count;
    if ((flags & kEditWordWrap) && n > 0) {
      if (i == 0 && images != nullptr && images->first) PlaceImagesOnLine(0, line, 0, true);
      int64_t left = 0;
      int64_t right = 0;
      WrapLimits(*this, i, false, &left, &right);
      // Each piece is cut to a whole number before it is added or subtracted, so a sum can differ
      // from one measurement: two pieces of 10.6 count as 20, not 21.
      auto width = [&](int32_t from, int32_t to) { return Trunc(MeasureRange(i, from, to, nullptr, true, true, 0)); };
      int32_t estimate = n - 1;
      if (average > 0) {
        const int64_t q = (right - left) / average;
        if (q != 0) estimate = static_cast<int32_t>(std::min<int64_t>(q - 1 == 0 ? q : q - 1, INT32_MAX));
        if (estimate >= n) estimate = n - 1;
      }
      int32_t e = estimate;
      bool byBreaks = false;
      for (int32_t k = estimate; k >= 0; --k) {
        if (IsNewline(line->cells[k].ch)) {
          // A line end at or before the estimate keeps e where it is. Only without one does the
          // search below move e back to a break.
          byBreaks = true;
          break;
        }
      }
      if (!byBreaks) {
        for (int32_t j = estimate - 1; j >= 0; --j) {
          if (BreakAfterCell(*this, line, j, language)) {
            e = j;
            byBreaks = true;
            break;
          }
        }
      }
      int64_t w = Trunc(MeasureRange(i, 0, std::min(e + 1, n), nullptr, false, true, 0));
      bool toSplit = true;
      if (w > right) {
        bool firstPass = true;
        for (;;) {
          int32_t next = -1;
          if (byBreaks) {
            for (int32_t j = e - 1; j >= 0; --j) {
              if (BreakAfterCell(*this, line, j, language)) {
                next = j;
                break;
              }
            }
          }
          if (next < 0) {
            next = e - 1;
            // Once no earlier break exists, the rest of the search goes back cell by cell.
            byBreaks = false;
          }
          if (next < 0) {
            toSplit = false;
            break;
          }
          // The first pass removes cells next to e, later ones only next to e - 1, because cell e
          // is already gone. With e = 9 and breaks at 6 and 3, cells 6 to 9 and then 3 to 5 are
          // subtracted, and a fit leaves e = 2.
          w -= width(next, firstPass ? std::min(e + 1, n) : e);
          firstPass = false;
          if (w <= right) {
            e = next - 1;
            break;
          }
          e = next;
        }
      } else {
        bool searching = true;
        while (w > 0 && e < n - 1) {
          int32_t k = e + 1;
          if (searching) {
            while (k < n && !IsNewline(line->cells[k].ch) && !BreakAfterCell(*this, line, k, language)) ++k;
            // When no break is left, or only a space or line feed in the final cell, the line
            // grows by single cells from here on.
            if (k >= n || (k == n - 1 && (line->cells[k].ch == kSpace || line->cells[k].ch == 10))) {
              searching = false;
              k = e + 1;
            }
          }
          const int64_t w2 = w + width(e + 1, std::min(k + 1, n));
          if (w2 > right) break;
          e = k;
          w = w2;
        }
      }
      if (toSplit && e >= 0 && e < n) {
        int32_t split = e + 1;
        if (split < n && (line->cells[split].ch == kSpace || line->cells[split].ch == 10)) {
          // Puts the break character back on this line. With e = 2 and a space in cell 3 the split
          // is 4, so the space hangs at the end although its width was not counted.
          split = std::min(e + 2, n);
        } else if (split < n && !BreakAfterCell(*this, line, e, language)) {
          // (The end of the line always ends it: only a cut inside the line looks back for a break.)
          int32_t j = e - 1;
          while (j >= 0 && !BreakAfterCell(*this, line, j, language)) --j;
          // A cut inside a word moves back to the last break before it. Without one the word is
          // cut after cell e, except that a line where only cell 0 fits is not split at all.
          if (j >= 0) {
            split = j + 1;
          } else if (e == 0) {
            split = 0;
          }
        }
        if (split > 0 && split < n) {
          if (SplitLine(*this, i, split)) PlaceImagesOnLine(split, Line(i), i, false);
          return;
        }
      }
    }
    int32_t next = i;
    if (!NothingMoved(*this, i, &next)) return;
    i = next;
  }
}

void EditText::ReflowLineOld(int32_t i) {
  const int language = GetFontLanguage();
  painter->Begin(nullptr);
  for (;;) {
    TextLine* line = Line(i);
    if (line == nullptr) break;
    const int32_t n = line->count;
    int32_t split = 0;
    if (n > 0 && (flags & kEditWordWrap)) {
      LineStartValues start;
      LineStart(i, &start);
      const int64_t limit = std::max<int64_t>(bounds.xmin, int64_t{bounds.xmax} - start.rightMargin);
      int32_t end = 0;
      GetColumnX(i, n, &end, true, nullptr);
      // Reaching the limit already counts as too wide here, while the other two procedures still
      // accept a line that ends exactly on it.
      if (end >= limit) {
        // The column at the limit is only a first guess. It is stepped back until its cell starts
        // left of the limit.
        int32_t c = std::min(ColumnAtX(i, static_cast<int32_t>(limit), true), n - 1);
        while (c > 0 && Trunc(GetColumnX(i, c, nullptr, true, nullptr)) >= limit) --c;
        // A line end inside the fitting part takes precedence over any word break.
        for (int32_t k = 0; k <= c && k < n - 1; ++k) {
          if (IsNewline(line->cells[k].ch)) {
            split = k + 1;
            break;
          }
        }
        if (split == 0) {
          // Cell 0 is not tried as a break, so a split found here leaves at least two cells on the
          // line.
          for (int32_t j = c - 1; j >= 1; --j) {
            if (BreakAfterCell(*this, line, j, language)) {
              split = j + 1;
              break;
            }
          }
        }
        // A word without a break is cut at the limit, but only when at least two cells stay in
        // front of the cut.
        if (split == 0 && c > 1) split = c;
      }
    }
    if (split > 0 && split < n) {
      // Leaves the loop rather than the method, so that the painter level opened above is still
      // closed.
      if (!SplitLine(*this, i, split)) break;
      ++i;
      continue;
    }
    int32_t next = i;
    if (!NothingMoved(*this, i, &next)) break;
    i = next;
  }
  painter->End();
}

}  // namespace vxm
