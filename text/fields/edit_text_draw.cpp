// Drawing a text field through its painter: border and background, the
// visible lines cut into runs (format changes, tabs, the selection, the
// spaces of justified version-8 paragraphs), selected runs white on black,
// password stars, underlines, bullets and the caret.
#include <algorithm>
#include <vector>

#include "core/base/matrix.h"
#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/player.h"
#include "render/display/cached_bitmap.h"
#include "text/antialias/aa_settings_render.h"
#include "text/antialias/advanced_glyph_painter.h"
#include "text/layout/device_text.h"
#include "text/fields/edit_text.h"
#include "text/layout/text_paint_request.h"

namespace vxm {
namespace {

constexpr uint32_t kSelectionColor = 0xFF000000;
constexpr uint32_t kSelectedTextColor = 0xFFFFFFFF;
constexpr uint32_t kBlack = 0xFF000000;
constexpr int32_t kBulletGapTwips = 360;

// The player's caret blink state, read where the player keeps one (without
// one the caret counts as shown).
template <class P>
bool CaretBlinkOn(const P& host) {
  if constexpr (requires { host.caretBlink; }) return host.caretBlink != 0;
  else return ((void)host, true);
}

bool IsLineEnd(uint16_t c) { return c == '\n' || c == '\r'; }

// Saturates, because converting an out-of-range double to int is undefined. The negated
// comparisons also catch NaN, which fails the first test and gives INT32_MIN.
int32_t Trunc(double v) {
  if (!(v > -2147483648.0)) return INT32_MIN;
  if (!(v < 2147483647.0)) return INT32_MAX;
  return static_cast<int32_t>(v);
}

bool Invertible(const SMatrix& m) {
  if (m.IsFloat()) return double(m.GetA()) * m.GetD() - double(m.GetB()) * m.GetC() != 0;
  return int64_t{m.a} * m.d - int64_t{m.b} * m.c != 0;
}

// The advanced renderer's part of one drawing: its glyph fill and the
// grid-fit switches, restored at the end.
class AdvancedDrawing {
 public:
  // A null renderer is allowed and turns the later calls into no-ops. The stored grid fit is
  // remembered apart from the effective one, so that an unset value goes back as unset.
  void Start(AaGlyphPainter* renderer, bool centredByAutoSize) {
    renderer_ = renderer;
    if (renderer_ == nullptr) return;
    renderer_->Begin(false, false, nullptr);
    const TextRenderSettings* s = GetTextRenderSettings(renderer_->object);
    stored_ = s != nullptr ? s->gridFitType : kTextGridUnset;
    pixel_ = renderer_->GetEffectiveGridFit() == kTextGridPixel;
    if (pixel_ && centredByAutoSize) {
      renderer_->SetGridFit(kTextGridSubpixel);
      switched_ = true;
      pixel_ = false;
    }
  }
  // Runs of paragraphs not aligned left draw with sub-pixel fitting.
  void SwitchForRun(bool notLeft) {
    // After a switch for the whole drawing pixel_ is false, so no run switches again and EndRun
    // cannot undo that wider switch halfway through.
    runSwitched_ = renderer_ != nullptr && pixel_ && notLeft;
    if (runSwitched_) renderer_->SetGridFit(kTextGridSubpixel);
  }
  void EndRun() {
    if (runSwitched_) renderer_->SetGridFit(stored_);
    runSwitched_ = false;
  }
  void Finish() {
    if (renderer_ == nullptr) return;
    if (switched_) renderer_->SetGridFit(stored_);
    renderer_->fill = nullptr;  // the fill belongs to the object's drawing from now on
    renderer_ = nullptr;
  }

 private:
  AaGlyphPainter* renderer_ = nullptr;
  uint32_t stored_ = kTextGridUnset;
  bool pixel_ = false;
  bool switched_ = false;
  bool runSwitched_ = false;
};

}  // namespace

// Climbs from the field to its ancestors, with chain mapping field space into the space of
// o->parent, and stops at the nearest one with a scroll rectangle. False means there is no area to
// cull against, which includes an empty result.
bool EditText::ScrollClipVisibleArea(SRect* out) const {
  if (displayObject == nullptr) return false;
  const bool rules8 = displayObject->Version8Rules();
  SMatrix chain;
  SMatrix::SetIdentity(&chain, rules8);
  for (const DisplayObject* o = displayObject; o->parent != nullptr; o = o->parent) {
    // Copies are taken because chain is both an input and the output of the concatenation.
    SMatrix acc = chain, own = o->matrix;
    SMatrix::Concat(&acc, &own, &chain);
    const CachedBitmap* cache = o->parent->extras().cacheSurface;
    if (cache == nullptr || (cache->requestedFlags & kCacheScrollRect) == 0) continue;
    // The scroll rectangle lies in the clip's own space; bring it into the field's.
    const SRect scrollArea{cache->scrollX, cache->scrollX + cache->scrollWidth, cache->scrollY,
                           cache->scrollY + cache->scrollHeight};
    SMatrix back;
    // Inverting leads from the clip back to the field: if the field sits 100 to the right in the
    // clip, a scroll area of 0..50 becomes -100..-50.
    SMatrix::Invert(chain, &back, rules8);
    SMatrix::TransformRect(back, scrollArea, out);
    return !out->IsEmpty();
  }
  return false;
}

// Needs a selectable field that holds the text focus, a player that itself has focus, and the
// shown phase of the blink. Whether the field is editable is checked later, in Draw.
bool EditText::CaretShouldShow() const {
  if (displayObject == nullptr || displayObject->displayList == nullptr || player == nullptr) return false;
  if ((flags & kEditNoSelect) != 0) return false;
  Player* host = player->AsPlayer();
  return host != nullptr && host->input.textFocus == displayObject && CaretBlinkOn(*host) && host->HasFocus();
}

// Walks the lines from scroll downwards, carrying two running values: lineStart, the text index of
// the line's first cell, and y, its top. Each line is cut into runs that share one format and
// selection state, and each run is placed afresh through GetColumnX.
void EditText::Draw(const TextPaintRequest* request, const SRect* clipRect, const SRect* borderRect) {
  caretVisible = CaretShouldShow() ? 1 : 0;
  if (painter == nullptr) return;
  auto* device = static_cast<DeviceText*>(painter);
  painter->Begin(request);
  UpdateMatrix();
  const bool deviceFonts = (flags & kEditEmbedFonts) == 0;
  // Embedded glyphs with advanced anti-aliasing go through one glyph fill;
  // a pixel-fitted field that is centred or right-aligned by auto-size
  // draws with sub-pixel fitting.
  AdvancedDrawing advanced;
  if (!deviceFonts) {
    const uint8_t wasPrecise = preciseLayout;
    ChooseGlyphRenderer();
    // Lines are drawn as they were measured: a change of mode measures anew.
    if (preciseLayout != wasPrecise) RemeasureAllLines();
    advanced.Start(GlyphPainter(), autoSize == kAutoSizeCenter || autoSize == kAutoSizeRight);
  }
  const int version = GetMovieVersion();
  SRect visible;
  // Culling compares only y ranges, which is meaningless under rotation. The rectangle is filled
  // only when the last call succeeds, so visible may be read only while cull is true.
  const bool cull = !deviceFonts && !toDevice.IsRotated() && ScrollClipVisibleArea(&visible);
  if (deviceFonts) {
    if (!Invertible(toDevice)) {
      // End still has to match the Begin above. The advanced drawing needs no Finish here, as it
      // starts only for embedded fonts.
      painter->End();
      return;
    }
    if (clipRect != nullptr) device->SetClip(clipRect->xmin, clipRect->ymin, clipRect->xmax, clipRect->ymax);
  }

  // Border and background.
  if (flags & (kEditBorder | kEditBackground)) {
    SRect box = recordBounds;
    // Device text is drawn in device pixels, so the box is transformed, or taken ready-made from a
    // caller that has already moved it, as DrawToBitmap does.
    if (deviceFonts) {
      if (borderRect != nullptr) box = *borderRect;
      else SMatrix::TransformRect(toDevice, recordBounds, &box);
    }
    if (!box.IsEmpty())
      painter->DrawBox(box.xmin, box.ymin, box.xmax, box.ymax, borderColor, backgroundColor,
                       (flags & kEditBorder) != 0, (flags & kEditBackground) != 0);
  }
  // Set after the box is drawn, so that the border is not cut to the text area. Embedded text is
  // clipped only if it can scroll sideways.
  if (displayObject != nullptr && !bounds.IsEmpty() && (deviceFonts || GetMaxHScroll() > 0))
    device->SetClip(bounds.xmin, bounds.ymin, bounds.xmax, bounds.ymax);

  int32_t low = 0, high = 0;
  GetSelectionRange(&low, &high);
  LinePosition caret{-1, -1};
  // With a real selection the line stays -1, which matches no line below, so no caret is drawn.
  if (low == high) caret = IndexToLine(low);
  // The text may have shrunk since scroll was set; clamping keeps the first line index within
  // range.
  scroll = std::clamp(scroll, int32_t{0}, GetMaxScroll());
  int32_t lineStart = LineToIndex(scroll, 0);
  int32_t y = bounds.IsEmpty() ? 0 : bounds.ymin;
  const int32_t bottom = bounds.IsEmpty() ? 0 : bounds.ymax;
  const bool cutAtSelection = low != high || imeComposing != 0;
  std::vector<CharCell> stars;

  for (int32_t li = scroll; li < lineCount; ++li) {
    TextLine* line = lines[li];
    LineMetrics m;
    EnsureLineMetrics(li, &m);
    int32_t count = line->count;
    // A trailing line end is not drawn, but line->count still includes it, and the text index must
    // advance by that full count.
    if (count > 0 && IsLineEnd(line->cells[count - 1].ch)) --count;
    // A line whose text would cross the bottom is left out whole, except the first, so a field
    // lower than one line still shows something.
    if (li != scroll && int64_t{y} + m.ascent + m.descent > bottom) break;
    const bool hidden = cull && int64_t{y} + m.height < visible.ymin;
    if (!hidden) {
      const CharCell* cells = line->cells;
      const ParagraphFormat* paragraph = count > 0 ? GetParagraph(cells[0].paragraph) : &currentParagraph;
      if (paragraph == nullptr) paragraph = &currentParagraph;
      const bool justify = version >= 8 && paragraph->align == kTextAlignJustify;
      const bool password = (flags & kEditPassword) != 0;
      const int32_t baseline = y + m.ascent;
      // The bullet of a line that starts a paragraph.
      const bool startsParagraph =
          li == 0 || (lines[li - 1]->count > 0 && IsLineEnd(lines[li - 1]->cells[lines[li - 1]->count - 1].ch));
      // A paragraph starts on the first line or after a line ending in a line end; wrapped
      // continuation lines get no bullet.
      if (startsParagraph && paragraph->bullet != 0) {
        const RunFormatRecord* first = count > 0 ? GetRun(cells[0].run) : nullptr;
        const TextFormatRecord& format = first != nullptr ? *first : currentFormat;
        const_cast<TextFormatRecord&>(format).SelectInto(painter, version);
        CharCell bullet;
        // The bullet is U+2022 from version 6 on, and before that its Windows-1252 code 0x95.
        bullet.ch = version >= 6 ? 0x2022 : 0x95;
        bullet.run = count > 0 ? cells[0].run : 0;
        bullet.paragraph = count > 0 ? cells[0].paragraph : 0;
        // The bullet hangs to the left of the first column by the scaled gap and moves with
        // horizontal scrolling like the text.
        const double x = GetColumnX(li, 0, nullptr, false, nullptr) - hscroll - ScaleToLayout(kBulletGapTwips, false);
        painter->DrawGlyphRun(x, baseline, &bullet, 1, version < 8 ? kBlack : format.color,
                              glyphRendererOn ? glyphRenderer : nullptr);
      }
      for (int32_t a = 0; a < count;) {
        int32_t b = a + 1;
        // A tab forms a run of its own, which draws no glyph but can still be highlighted or
        // underlined. In a password field it becomes a star like any other character.
        const bool tab = cells[a].ch == '\t' && !password;
        if (!tab) {
          while (b < count) {
            const uint16_t c = cells[b].ch;
            if (cells[b].run != cells[a].run || (c == '\t' && !password)) break;
            // Cutting at both ends makes each run wholly selected or wholly not, so testing its
            // first cell is enough later. On a line starting at index 0, a selection 3..5 gives
            // runs starting at 0, 3 and 5.
            if (cutAtSelection && (lineStart + b == low || lineStart + b == high)) break;
            // A space opens a new run, so "a b c" is drawn as "a", " b" and " c", each at its own
            // justified position.
            if (justify && c == ' ') break;
            ++b;
          }
        }
        const double startX = GetColumnX(li, a, nullptr, false, nullptr);
        const double endX = GetColumnX(li, b, nullptr, false, nullptr);
        const double x = startX - hscroll;
        // Subtracting truncated ends lets neighbouring boxes meet: 10.6 to 20.4 gives 10, and 10 +
        // 10 is where the next run starts. Truncating the difference 9.8 would give 9 and leave a
        // gap.
        const int32_t width = Trunc(endX) - Trunc(startX);
        RunFormatRecord* run = GetRun(cells[a].run);
        TextFormatRecord& format = run != nullptr ? *static_cast<TextFormatRecord*>(run) : currentFormat;
        format.SelectInto(painter, version);
        const bool selected = low != high && lineStart + a >= low && lineStart + a < high;
        uint32_t color = format.color;
        if (selected) {
          // When the selection covers the line's last cell and another line follows, the box takes
          // the full line height, closing the gap between the lines. For cells 10..14, high 15
          // does this and high 14 does not.
          const bool pastLine = high > lineStart + line->count - 1 && li + 1 < lineCount;
          SRect box{Trunc(x), Trunc(x) + width, y, y + (pastLine ? m.height : m.ascent + m.descent)};
          if (!bounds.IsEmpty()) SRect::Intersect(box, bounds, &box);
          if (!box.IsEmpty()) painter->FillRect(box.xmin, box.ymin, box.xmax, box.ymax, kSelectionColor);
          color = kSelectedTextColor;
        }
        if (!tab) {
          const CharCell* text = cells + a;
          if (password) {
            // The stars replace characters in a copy that keeps each cell's run; the field's own
            // cells must keep the real text.
            stars.assign(cells + a, cells + b);
            for (CharCell& c : stars) c.ch = '*';
            text = stars.data();
          }
          advanced.SwitchForRun(paragraph->align != kTextAlignLeft);
          painter->DrawGlyphRun(x, baseline, text, b - a, color, glyphRendererOn ? glyphRenderer : nullptr);
          advanced.EndRun();
        }
        if (format.styleFlags & kTextUnderline) {
          // The underline sits halfway into the descent: with ascent 12 and descent 5 it lies 14
          // below the line's top. It is also drawn under tabs, and is cut at the right edge of the
          // bounds.
          const int32_t uy = y + m.ascent + m.descent / 2;
          int32_t right = Trunc(x) + width;
          if (!bounds.IsEmpty()) right = std::min(right, bounds.xmax);
          if (right > Trunc(x)) painter->DrawLine(Trunc(x), uy, right, uy, color, 0);
        }
        a = b;
      }
      // The caret.
      if (IsEditable() && imeComposing == 0 && caretVisible != 0 && caret.line == li) {
        int32_t x = Trunc(GetColumnX(li, caret.column, nullptr, false, nullptr)) - hscroll;
        // The right edge is the last column inside the text clip (its right
        // side is exclusive): a caret past it stays visible there.
        if (!bounds.IsEmpty()) x = std::clamp(x, bounds.xmin, std::max(bounds.xmin, bounds.xmax - 1));
        // The caret takes the colour of the cell it stands before, or of the last cell when it is
        // at the line's end. On an empty line the index is -1 and the current format's colour is
        // used.
        const int32_t at = caret.column < line->count ? caret.column : caret.column - 1;
        const RunFormatRecord* run = at >= 0 && at < line->count ? GetRun(cells[at].run) : nullptr;
        const uint32_t color = run != nullptr ? run->color : currentFormat.color;
        painter->DrawLine(x, y, x, y + m.ascent + m.descent, color, 1);
      }
    }
    // Hidden lines must advance both values too, or the selection, the caret and the position of
    // later lines would be off.
    lineStart += line->count;
    y += m.height;
    if (y > bottom || (cull && y > visible.ymax)) break;
  }
  painter->End();
  // Comes after the last glyph run, because it detaches the glyph fill and puts back a grid fit
  // changed for the whole drawing.
  advanced.Finish();
}

}  // namespace vxm
