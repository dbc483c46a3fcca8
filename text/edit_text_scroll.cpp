// Scroll setters of a text field: the first visible line, the horizontal
// scroll, and how many lines the text area shows.
#include "text/edit_text.h"

#include <algorithm>

namespace vxm {

void EditText::SetScroll(int32_t value) {
  if (value == 0) {
    scroll = 0;
    return;
  }
  scroll = std::clamp(value, 0, std::max(0, GetMaxScroll()));
}

void EditText::ScrollBy(int32_t delta) {
  const int64_t wanted = int64_t(scroll) + delta;
  scroll = int32_t(std::clamp<int64_t>(wanted, 0, std::max(0, GetMaxScroll())));
}

int32_t EditText::VisibleLineCount() {
  int32_t count = 0;
  int32_t y = bounds.ymin;
  for (int32_t i = std::max(0, scroll); i < lineCount; ++i) {
    LineMetrics m;
    EnsureLineMetrics(i, &m);
    if (int64_t(y) + m.ascent + m.descent > bounds.ymax) break;
    ++count;
    y += m.height;
  }
  return std::max(count, 1);
}

void EditText::SetHScroll(int32_t value) {
  if ((flags & (kEditWordWrap | kEditNoSelect)) != 0 && (flags & kEditScriptHScroll) == 0) {
    hscroll = 0;
    return;
  }
  if (value == 0) {
    hscroll = 0;
    return;
  }
  hscroll = std::clamp(value, 0, std::max(0, GetMaxHScroll()));
}

}  // namespace vxm
