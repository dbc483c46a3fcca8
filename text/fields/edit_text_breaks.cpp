/*
 * Decides whether text may break after a given cell, by rules that depend on the movie version,
 * and builds the word boundary test on that answer.
 */
#include "text/fields/edit_text.h"
#include "text/layout/line_breaks.h"

namespace vxm {

bool EditText::BreakAfter(int32_t index) {
  if (index < 0 || index >= length) return false;
  CharCell here;
  CharCell next;
  const bool hasHere = GetCell(index, &here);
  const bool hasNext = GetCell(index + 1, &next);
  if (GetMovieVersion() < 6) {
    bool doubleByte = false;
    if (hasHere && hasNext) {
      const RunFormatRecord* a = GetRun(here.run);
      const RunFormatRecord* b = GetRun(next.run);
      doubleByte = (a != nullptr && (a->styleFlags & kTextDoubleByte)) ||
                   (b != nullptr && (b->styleFlags & kTextDoubleByte));
    }
    return CodePageRule(hasHere ? here.ch : 0, hasNext ? next.ch : 0, doubleByte);
  }
  // From version 6 a missing next cell means no break; the older path passes 0 for it instead.
  if (!hasNext) return false;
  return BreakAllowedForSelection(here.ch, next.ch, GetFontLanguage(), false);
}

bool EditText::IsWordBoundary(int32_t index) {
  const uint16_t c = CharAt(index);
  if (IsNewline(c)) return true;
  // Space and hyphen count even where BreakAfter refuses, for instance when no next cell exists.
  return BreakAfter(index) || (c < 256 && (c == 32 || c == 45));
}

}  // namespace vxm
