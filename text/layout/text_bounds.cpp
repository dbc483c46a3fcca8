// The field's transform to device units, new bounds with the relayout they
// need, the auto-size bounds, and the extents and scroll limits they use.
#include <cmath>

#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/player_core.h"
#include "text/antialias/aa_settings_render.h"
#include "text/antialias/advanced_glyph_painter.h"
#include "text/fields/edit_text.h"
#include "text/layout/text_painter.h"

namespace vxm {

namespace {

int64_t Trunc(double v) { return static_cast<int64_t>(std::trunc(v)); }

// Compares exactly, with no tolerance; a float and a fixed-point matrix count as different even
// when they stand for the same transform.
bool SameMatrix(const SMatrix& a, const SMatrix& b) {
  if (a.IsFloat() != b.IsFloat()) return false;
  if (a.IsFloat()) {
    return a.Af() == b.Af() && a.Bf() == b.Bf() && a.Cf() == b.Cf() && a.Df() == b.Df() && a.tx == b.tx &&
           a.ty == b.ty;
  }
  return a.a == b.a && a.b == b.b && a.c == b.c && a.d == b.d && a.tx == b.tx && a.ty == b.ty;
}

int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

// Builds toDevice by concatenating matrices from the object upwards, leaving out that of the
// topmost object, then the list's stage or device matrix. When something changed, the layout area
// is derived anew and goes to SetBounds.
void EditText::UpdateMatrix() {
  if (displayObject == nullptr) return;
  DisplayList* list = displayObject->displayList;
  const bool v8 = player != nullptr ? player->Version8RulesApply() : GetMovieVersion() >= 8;
  SMatrix m;
  SMatrix::SetIdentity(&m, v8);
  for (const DisplayObject* o = displayObject; o != nullptr && o->parent != nullptr; o = o->parent) {
    SMatrix own = o->matrix;
    SMatrix acc = m;
    SMatrix::Concat(&acc, &own, &m);
  }
  if (list != nullptr) {
    SMatrix view;
    if (flags & kEditEmbedFonts) {
      view = list->stageMatrix;
    } else {
      list->GetDeviceMatrix(&view);
    }
    SMatrix acc = m;
    SMatrix::Concat(&acc, &view, &m);
  }
  const bool matrixChanged = !SameMatrix(m, toDevice);
  // matrixDirty forces the pass even with the same transform: GetBounds sets it when auto-size
  // changes recordBounds, from which the area below is computed.
  if (list == layoutList && !matrixChanged && matrixDirty == 0) return;
  layoutList = list;
  matrixDirty = 0;
  if (matrixChanged) InvalidateMetrics();
  toDevice = m;
  SMatrix::Invert(toDevice, &fromDevice, v8);
  SRect area = recordBounds;
  if (!area.IsEmpty()) SRect::Inset(kTextAreaInset, &area);
  // Device-font text is laid out in device units, so its area is mapped through the toDevice
  // stored above; with embedded fonts the area stays in the field's own units.
  if ((flags & kEditEmbedFonts) == 0 && !area.IsEmpty()) {
    SRect device;
    SMatrix::TransformRect(toDevice, area, &device);
    area = device;
  }
  // The advanced renderer goes with the transform: it is chosen again, and
  // a layout measured in the other mode, or fitted to pixels at the old
  // transform, is measured anew.
  const uint8_t wasPrecise = preciseLayout;
  const AaGlyphPainter* drawing = GlyphPainter();
  if ((flags & kEditEmbedFonts) != 0 && (drawing == nullptr || drawing->fill == nullptr)) ChooseGlyphRenderer();
  const bool relaidOut = SetBounds(area);
  const AaGlyphPainter* renderer = GlyphPainter();
  const bool pixelFit = renderer != nullptr && renderer->GetEffectiveGridFit() == kTextGridPixel;
  if (!relaidOut && (preciseLayout != wasPrecise || (matrixChanged && pixelFit))) RemeasureAllLines();
}

// Returns true only when the text was laid out again, not whenever the bounds changed: from
// version 8 on, a pure move stores the rectangle, clamps the scroll positions and returns false.
bool EditText::SetBounds(const SRect& rect) {
  const bool moved = rect.xmin != bounds.xmin || rect.ymin != bounds.ymin;
  const bool widthChanged = rect.Width() != bounds.Width();
  const bool heightChanged = rect.Height() != bounds.Height();
  const uint32_t wrap = (flags & kEditWordWrap) ? 1 : 0;
  const bool wrapChanged = wrap != layoutWrap;
  if (!moved && !widthChanged && !heightChanged && !wrapChanged) return false;
  bounds = rect;
  layoutWrap = wrap;
  bool relayout = false;
  if (widthChanged || heightChanged || wrapChanged || (moved && GetMovieVersion() < 8)) {
    // Cached line data belongs to the old layout, so it is dropped before Relayout; -1 makes
    // GetTextWidth measure again.
    for (int32_t i = 0; i < lineCount; ++i) lines[i]->DropCache();
    maxLineWidth = maxLineHeight = -1;
    ResetAllLineExtras();
    Relayout(0, 0);
    relayout = true;
  }
  scroll = std::clamp(scroll, int32_t{0}, GetMaxScroll());
  if ((flags & (kEditWordWrap | kEditNoSelect)) && (flags & kEditScriptHScroll) == 0) {
    hscroll = 0;
  } else {
    hscroll = std::clamp(hscroll, int32_t{0}, GetMaxHScroll());
  }
  RefreshImagesAfterBounds();
  return relayout;
}

// With auto-size, the text is measured and the result kept in recordBounds while autoSizeValid is
// set. UpdateMatrix must run first, because the mapping back uses its fromDevice.
SRect EditText::GetBounds() {
  if (autoSize == kAutoSizeNone) return recordBounds;
  UpdateMatrix();
  if (autoSizeValid) return recordBounds;
  painter->Begin(nullptr);
  const int version = GetMovieVersion();
  SRect extent;
  int64_t right = GetTextWidth();
  const int64_t bottom = GetTextHeight();
  if (version >= 8) {
    int64_t widest = 0;
    for (int32_t i = 0; i < lineCount; ++i) {
      LineStartValues start;
      LineStart(i, &start);
      widest = std::max(widest, std::max<int64_t>(0, int64_t{start.leftMargin} + start.offset) + start.rightMargin);
    }
    // The widest margins are added to the widest text even when they come from different lines:
    // texts of 500 and 300 with margins of 40 and 100 give 600.
    right += widest;
  }
  if (IsEditable()) {
    currentFormat.EnsureMetrics(painter, version);
    right += currentFormat.averageWidth / 2;
  }
  painter->End();
  extent.xmin = 0;
  extent.ymin = 0;
  extent.xmax = Clamp32(right);
  extent.ymax = Clamp32(bottom);
  if ((flags & kEditEmbedFonts) == 0) {
    SRect mapped;
    SMatrix::TransformRect(fromDevice, extent, &mapped);
    extent = mapped;
  }
  // Undoes the inset that UpdateMatrix takes off the record bounds, so the text area keeps the
  // size just measured.
  SRect::Outset(kTextAreaInset, &extent);
  SRect result = recordBounds;
  if (result.IsEmpty()) result = SRect{0, 0, 0, 0};
  // With word wrap the width stays and only the height follows the text. Otherwise one edge or the
  // centre holds still: 100 to 300, centred with a width of 120, becomes 140 to 260.
  if ((flags & kEditWordWrap) == 0) {
    const int64_t w = extent.Width();
    if (autoSize == kAutoSizeLeft) {
      result.xmax = Clamp32(int64_t{result.xmin} + w);
    } else if (autoSize == kAutoSizeCenter) {
      const int64_t c = (int64_t{result.xmin} + result.xmax) / 2;
      const int64_t h = w / 2;
      result.xmin = Clamp32(c - h);
      result.xmax = Clamp32(c + h);
    } else if (autoSize == kAutoSizeRight) {
      result.xmin = Clamp32(int64_t{result.xmax} - w);
    }
  }
  result.ymax = Clamp32(int64_t{result.ymin} + extent.Height());
  if (images != nullptr) result.ymax = std::max(result.ymax, ImagesBottom());
  // The transform itself may not have changed, so this flag is what makes the next UpdateMatrix
  // pass the new size to SetBounds.
  if (!(result == recordBounds)) matrixDirty = 1;
  recordBounds = result;
  hscroll = 0;
  scroll = 0;
  autoSizeValid = 1;
  return recordBounds;
}

// ---------------------------------------------------------------------------

namespace {

// Lines counted by maxscroll and textHeight: a read-only (or styled) field
// whose last line is empty leaves it out.
int32_t CountedLines(EditText& field) {
  int32_t n = field.lineCount;
  const TextLine* last = field.Line(field.lineCount - 1);
  if (((field.flags & kEditReadOnly) || field.styleSheet != nullptr) && last != nullptr && last->count == 0) --n;
  return n;
}

}  // namespace

// Walks up from the last counted line while the lines still fit, and returns the topmost one that
// does. Before version 8, an area of 500 and five lines of height 200, ascent 150 and descent 40
// need 190, 390, then 590, so the result is 3.
int32_t EditText::GetMaxScroll() {
  if (lineCount < 2) return 0;
  painter->Begin(nullptr);
  const bool v8 = GetMovieVersion() >= 8;
  const int64_t areaHeight = bounds.IsEmpty() ? 0 : bounds.Height();
  int32_t n = CountedLines(*this);
  int64_t sum = 0;
  for (int32_t i = n - 1; i >= 0; --i) {
    LineMetrics m;
    EnsureLineMetrics(i, &m);
    int64_t need = int64_t{m.ascent} + m.descent + sum;
    if (v8 && m.leading > 0) need += m.leading;
    if (need > areaHeight) break;
    n = i;
    sum += m.height;
  }
  painter->End();
  return std::min(n, lineCount - 1);
}

int32_t EditText::GetTextHeight() {
  painter->Begin(nullptr);
  const bool v8 = GetMovieVersion() >= 8;
  const int32_t n = CountedLines(*this);
  int64_t total = 0;
  if (runCount == 1 && paragraphCount == 1 && lineCount >= 1) {
    LineMetrics first;
    EnsureLineMetrics(0, &first);
    total = int64_t{first.height} * n;
    if (n >= 2 && v8) total -= first.leading;
  } else {
    LineMetrics m;
    for (int32_t i = 0; i < n; ++i) {
      EnsureLineMetrics(i, &m);
      total += m.height;
    }
    if (n >= 2 && v8) total -= m.leading;
  }
  painter->End();
  return Clamp32(total);
}

// The result is cached in maxLineWidth; widest starts at 0, so it cannot be mistaken for the -1
// that means unmeasured. Below version 7 a line is measured from the left of the bounds, later
// from its own first column.
int32_t EditText::GetTextWidth() {
  if (maxLineWidth != -1) return maxLineWidth;
  painter->Begin(nullptr);
  const int version = GetMovieVersion();
  int64_t widest = 0;
  for (int32_t i = 0; i < lineCount; ++i) {
    int32_t right = 0;
    const double x0 = GetColumnX(i, 0, &right, false, nullptr);
    const int64_t w = version < 7 ? int64_t{right} - (bounds.IsEmpty() ? 0 : bounds.xmin) : right - Trunc(x0);
    widest = std::max(widest, w);
  }
  painter->End();
  maxLineWidth = Clamp32(widest);
  return maxLineWidth;
}

int32_t EditText::GetHScrollMargin() const {
  const int64_t width = bounds.IsEmpty() ? 0 : bounds.Width();
  return static_cast<int32_t>(std::max<int64_t>(width / 4, 16));
}

// An editable field can scroll past its text by the margin: a right edge 2500 from xmin in a width
// of 2000 gives 500 + 500 = 1000, against 500 when not editable.
int32_t EditText::GetMaxHScroll() {
  if (flags & kEditWordWrap) return 0;
  painter->Begin(nullptr);
  const int64_t xmin = bounds.IsEmpty() ? 0 : bounds.xmin;
  int64_t widest = 0;
  for (int32_t i = 0; i < lineCount; ++i) {
    int32_t right = 0;
    GetColumnX(i, 0, &right, false, nullptr);
    widest = std::max(widest, int64_t{right} - xmin);
  }
  painter->End();
  if (IsEditable()) widest += GetHScrollMargin();
  const int64_t width = bounds.IsEmpty() ? 0 : bounds.Width();
  return Clamp32(std::max<int64_t>(widest - width, 0));
}

}  // namespace vxm
