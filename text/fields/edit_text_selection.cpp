// The selection and caret of a text field: the one selection setter,
// keeping the caret in view, hit testing of points and caret movement by
// character, word, line and page.
#include <algorithm>

#include "text/fields/edit_text.h"

namespace vxm {
namespace {

// Holds the selection as two text indexes, selectionBegin as the anchor and selectionEnd as the
// caret, where begin may be the larger. The movement methods work out a target index from the
// caret's line and column and go through MoveCaretTo to SetSelection, which clamps it, picks up
// the format there and calls ScrollToCaret. Mouse code comes in through PositionAtPoint and the
// same setter.
constexpr int32_t kRightEdgeSlack = 4;  // the caret stays this far inside the right edge

// The smallest multiple of step that covers distance (distance > 0).
int64_t StepsCovering(int64_t distance, int64_t step) { return (distance + step - 1) / step * step; }

}  // namespace

void EditText::SetSelection(int32_t begin, int32_t end, bool noScroll) {
  begin = std::clamp(begin, 0, length);
  end = std::clamp(end, 0, length);
  // An unchanged selection leaves here without scrolling, which is why the line and page moves
  // call ScrollToCaret themselves.
  if (begin == selectionBegin && end == selectionEnd) return;
  selectionBegin = begin;
  selectionEnd = end;
  int32_t formatIndex = selectionEnd;
  // While the mouse selects, newer movies take the format of the character before the caret: a
  // drag to 5 reads the one at 4.
  if (mouseSelecting != 0 && GetMovieVersion() >= 8) formatIndex = std::max(0, formatIndex - 1);
  CharCell cell;
  if (GetCell(formatIndex, &cell)) {
    if (const RunFormatRecord* run = GetRun(cell.run)) currentFormat = *run;
  }
  if (!noScroll) ScrollToCaret();
}

void EditText::ScrollToCaret() {
  const LinePosition caret = IndexToLine(selectionEnd);
  if (caret.line >= lineCount) return;
  // Upward scrolling comes first because VisibleLineCount measures from the current scroll.
  if (caret.line < scroll) SetScroll(caret.line);
  const int32_t fit = VisibleLineCount();
  if (caret.line - scroll >= fit) SetScroll(caret.line - fit + 1);
  if ((flags & kEditWordWrap) != 0) return;
  const int64_t x = int64_t(GetColumnX(caret.line, caret.column, nullptr, false, nullptr)) - hscroll;
  const int64_t step = GetHScrollMargin();
  const int64_t right = int64_t(bounds.xmax) - kRightEdgeSlack;
  // A right-aligned paragraph is never scrolled towards the right here, only back when the caret
  // lies left of the box.
  if (currentParagraph.align == kTextAlignRight || x < right) {
    if (x < bounds.xmin) SetHScroll(int32_t(hscroll - StepsCovering(bounds.xmin - x, step)));
  } else {
    // Moves in whole steps: a caret 250 beyond the limit with a step of 100 scrolls by 300.
    // SetHScroll then limits the result.
    SetHScroll(int32_t(hscroll + StepsCovering(x - right, step)));
  }
}

// A point above the box gives the first visible line, and one below it the line that reaches the
// bottom edge or the last line. With no lines the default position is returned.
LinePosition EditText::PointToPosition(int32_t x, int32_t y, bool round) {
  LinePosition result;
  if (lineCount <= 0) return result;
  x = std::clamp(x, bounds.xmin, std::max(bounds.xmin, bounds.xmax));
  int32_t line = std::clamp(scroll, 0, lineCount - 1);
  int64_t top = bounds.ymin;
  for (;; ++line) {
    LineMetrics m;
    EnsureLineMetrics(line, &m);
    const int64_t bottom = top + m.height;
    if (y < bottom || line + 1 >= lineCount || bottom >= bounds.ymax) break;
    top = bottom;
  }
  result.line = line;
  const TextLine* l = Line(line);
  const int32_t boundaries = l != nullptr ? l->MeasuredCount() : 0;
  const int64_t target = int64_t(x) + hscroll;
  // First boundary at or right of the point.
  int32_t low = 0, high = boundaries + 1;
  while (low < high) {
    const int32_t mid = low + (high - low) / 2;
    if (int64_t(GetColumnX(line, mid, nullptr, false, nullptr)) >= target) {
      high = mid;
    } else {
      low = mid + 1;
    }
  }
  int32_t column = low;
  if (column > boundaries) {
    column = boundaries;
  } else if (column > 0) {
    const double leftX = GetColumnX(line, column - 1, nullptr, false, nullptr);
    const double rightX = GetColumnX(line, column, nullptr, false, nullptr);
    // With boundaries at 10 and 20, a target of 14 gives the left one and 16 the right one.
    // Without rounding both give the left, the character under the point.
    const bool takeRight = round && double(target) >= (leftX + rightX) / 2;
    if (!takeRight) --column;
  }
  result.column = column;
  return result;
}

// Selecting passes round as true to get the nearest gap; link lookup passes false to get the
// character hit.
int32_t EditText::PositionAtPoint(int32_t x, int32_t y, bool round) {
  const LinePosition p = PointToPosition(x, y, round);
  return LineToIndex(p.line, p.column);
}

void EditText::MoveCaretTo(int32_t target, bool extend) {
  // Extending keeps the anchor; otherwise both ends move to the target and the selection
  // collapses.
  SetSelection(extend ? selectionBegin : target, target, false);
}

void EditText::MoveLeft(bool control, bool shift) {
  int32_t low = 0, high = 0;
  GetSelectionRange(&low, &high);
  if (!control) {
    // A plain arrow key on a selection collapses it to its left edge instead of moving one
    // character.
    if (low != high && !shift) return SetSelection(low, low, false);
    return MoveCaretTo(std::max(0, selectionEnd - 1), shift);
  }
  // Boundaries are skipped first, then the word, so the caret lands on a word's start: from 5 in
  // "ab cd" to 3, with the space as boundary.
  int32_t p = selectionEnd;
  while (p > 0 && IsWordBoundary(p - 1)) --p;
  while (p > 0 && !IsWordBoundary(p - 1)) --p;
  MoveCaretTo(p, shift);
}

void EditText::MoveRight(bool control, bool shift) {
  int32_t low = 0, high = 0;
  GetSelectionRange(&low, &high);
  if (!control) {
    if (low != high && !shift) return SetSelection(high, high, false);
    return MoveCaretTo(std::min(length, selectionEnd + 1), shift);
  }
  int32_t p = selectionEnd;
  while (p < length && IsWordBoundary(p)) ++p;
  while (p < length && !IsWordBoundary(p)) ++p;
  // Steps past the closing boundary unless it is a space or hyphen, the same rule as in
  // SelectWordAtCaret.
  if (p < length) {
    const uint16_t c = CharAt(p);
    if (c != ' ' && c != '-') ++p;
  }
  MoveCaretTo(p, shift);
}

void EditText::MoveHome(bool control, bool shift) {
  if (control) return MoveCaretTo(0, shift);
  MoveCaretTo(LineToIndex(IndexToLine(selectionEnd).line, 0), shift);
}

void EditText::MoveEnd(bool control, bool shift) {
  if (control) return MoveCaretTo(length, shift);
  MoveCaretTo(LineToIndex(IndexToLine(selectionEnd).line, INT32_MAX), shift);
}

void EditText::MoveUp(bool control, bool shift) {
  if (control) return;
  const LinePosition caret = IndexToLine(selectionEnd);
  // From the first line the caret goes to the start of the text.
  MoveCaretTo(caret.line <= 0 ? 0 : LineToIndex(caret.line - 1, caret.column), shift);
  ScrollToCaret();
}

void EditText::MoveDown(bool control, bool shift) {
  if (control) return;
  const LinePosition caret = IndexToLine(selectionEnd);
  MoveCaretTo(LineToIndex(caret.line + 1, caret.column), shift);
  ScrollToCaret();
}

void EditText::PageUp(bool control, bool shift) {
  // Measured before scroll changes, since the count depends on which line is on top.
  const int32_t fit = VisibleLineCount();
  int32_t target = 0;
  if (control) {
    target = LineToIndex(scroll, 0);
  } else {
    const LinePosition caret = IndexToLine(selectionEnd);
    scroll = std::max(0, std::min(scroll - fit, GetMaxScroll()));
    target = caret.line - fit < 0 ? 0 : LineToIndex(caret.line - fit, caret.column);
  }
  MoveCaretTo(target, shift);
  ScrollToCaret();
}

void EditText::PageDown(bool control, bool shift) {
  const int32_t fit = VisibleLineCount();
  const int32_t last = lineCount - 1;
  int32_t target = length;
  if (control) {
    // With control the view stays and the caret goes to the last visible line, one cell short of
    // its count.
    const int32_t line = std::min(scroll + fit - 1, last);
    const TextLine* l = Line(line);
    target = LineToIndex(line, l != nullptr ? std::max(0, l->count - 1) : 0);
  } else {
    const LinePosition caret = IndexToLine(selectionEnd);
    scroll = std::max(0, std::min(scroll + fit, GetMaxScroll()));
    const int32_t line = caret.line + fit;
    if (line <= last) {
      target = LineToIndex(line, caret.column);
    } else if (const TextLine* l = Line(last)) {
      target = LineToIndex(last, l->count);
    }
  }
  MoveCaretTo(target, shift);
  ScrollToCaret();
}

void EditText::SelectAll() {
  if ((flags & kEditNoSelect) != 0) return;
  SetSelection(0, length, false);
  // Must follow SetSelection, which may have scrolled sideways to the caret at the end of the
  // text.
  hscroll = 0;
}

}  // namespace vxm
