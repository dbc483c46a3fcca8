/*
 * Paints and measures text with system fonts, straight into a surface or through the shared
 * one-bit mask. BeginGdi builds the context and settles which of the two ways applies,
 * SelectFormat then puts a font into that context, and until it has done so measuring gives 0 and
 * DrawText does nothing. Direct drawing goes to dc_; in mask mode each call draws white into the
 * mask and composes the set bits into plain_. Fonts belong to the cache pointers inside the
 * formats and to retired_, and are deleted once the context no longer holds them. End undoes it
 * all.
 */
#include "text/layout/device_text.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

#include "core/base/code_pages.h"
#include "render/pixels/pixel_format.h"
#include "render/pixels/pixel_surface.h"
#include "text/layout/device_font_choice.h"
#include "text/layout/device_text_mask.h"
#include "text/fields/edit_text.h"
#include "text/layout/text_paint_request.h"

namespace vxm {
namespace {

// The vertical resolution device sizes in points are converted with.
constexpr int32_t kPixelsPerInch = 96;
// All three bytes are equal, so the value is the same in either colour byte order.
constexpr uint32_t kWhite = 0xFFFFFF;

// Returns false for a missing surface, missing bits or a format outside the four cases.
// kFormat32Alpha is among those, and BeginGdi sends it through the mask instead.
bool TargetOf(PixelSurface* surface, DeviceTextTarget* out) {
  if (surface == nullptr || surface->bits == nullptr) return false;
  switch (surface->format) {
    case kFormat555: out->format = DeviceTextFormat::k555; break;
    case kFormat565: out->format = DeviceTextFormat::k565; break;
    case kFormat24: out->format = DeviceTextFormat::k24; break;
    case kFormat32: out->format = DeviceTextFormat::k32; break;
    default: return false;  // palette surfaces take no device text
  }
  out->bits = surface->bits;
  out->rowBytes = surface->rowBytes;
  out->width = surface->width;
  out->height = surface->height;
  out->bottomUp = surface->bottomUp;
  return true;
}

DeviceTextRect RectOf(const SRect& r) { return DeviceTextRect{r.xmin, r.ymin, r.xmax, r.ymax}; }

// The cache is an untyped pointer, so the cast is what makes the DeviceFont destructor run.
// Clearing it afterwards makes a second call harmless.
void FreeCache(void** cache) {
  delete static_cast<DeviceFont*>(*cache);
  *cache = nullptr;
}

// The description of a format's device font for a painter.
void DescribeFont(const DeviceText* painter, const TextFormatRecord& format, int version, int language,
                  DeviceFontDesc* desc) {
  ChooseDeviceFace(format.FontNameFor(version), format.styleFlags, version, language, desc);
  int64_t height = format.size;
  // The size is in twips, 1440 to the inch: 240 becomes -(240 * 96 / 1440) = -16. The 64-bit type
  // keeps the product from overflowing for large sizes.
  if (height > 0) height = -(height * kPixelsPerInch / 1440);
  if (painter != nullptr && painter->field != nullptr) {
    // A painter with a field replaces the 96-per-inch result by the field's own scaling. INT32_MIN
    // is handled apart because its absolute value does not fit an int32_t.
    const int32_t magnitude = format.size == INT32_MIN ? INT32_MAX : std::abs(format.size);
    height = -int64_t{painter->field->ScaleToLayout(magnitude, true)};
  }
  // Small sizes truncate to nothing, as 14 * 96 / 1440 is 0; from version 8 they ask for height -1
  // instead.
  if (version >= 8 && height == 0) height = -1;
  desc->height = static_cast<int32_t>(std::clamp<int64_t>(height, -INT32_MAX, INT32_MAX));
}

}  // namespace

DeviceText::DeviceText(EditText* owner) : TextPainter(owner) {}

// The contexts go before the fonts because a context may still have one of them selected. Caches
// in the field's runs are not touched here; FreeCachedFonts clears those.
DeviceText::~DeviceText() {
  maskDc_.reset();
  ownDc_.reset();
  FreeCache(&format.deviceFontCache);
  for (DeviceFont* font : retired_) delete font;
  retired_.clear();
}

TextPainter* NewFieldPainter(EditText* field) { return new (std::nothrow) DeviceText(field); }

// A filled cache is returned as it is, whatever version or language is asked for, so a caller
// wanting another font must empty the cache first. A failed creation leaves null in the cache and
// the next call tries again.
DeviceFont* CreateDeviceFont(DeviceText* painter, TextFormatRecord* format, void** cache, int version, int language) {
  if (format == nullptr || cache == nullptr) return nullptr;
  if (*cache != nullptr) return static_cast<DeviceFont*>(*cache);
  DeviceFontDesc desc;
  DescribeFont(painter, *format, version, language, &desc);
  DeviceFont* font = DeviceFont::Create(desc);
  *cache = font;
  if (painter != nullptr) {
    // desc_ describes the font of the painter's own format, which Run hands to the linker. A font
    // made for any other cache must not change it.
    if (font != nullptr && cache == &painter->format.deviceFontCache) painter->desc_ = desc;
    painter->linker_.Release();
  }
  return font;
}

// A null request, or one without a surface, gives a memory context, which is enough for measuring.
void DeviceText::BeginGdi(const TextPaintRequest* request) {
  PixelSurface* surface = request != nullptr ? request->surface : nullptr;
  targetSurface = surface;
  if (request != nullptr && request->clip != nullptr) {
    clip = *request->clip;
  } else {
    clip.SetHuge();
  }
  DeviceTextTarget target;
  maskMode_ = false;
  // Plain memory in the request takes precedence over the surface, even when both are given.
  if (request != nullptr && request->plainMemory != nullptr) {
    plain_ = *request->plainMemory;
    maskMode_ = true;
  } else if (surface != nullptr && surface->format == kFormat32Alpha && surface->bits != nullptr) {
    plain_.bits = surface->bits;
    plain_.rowBytes = surface->rowBytes;
    plain_.width = surface->width;
    plain_.height = surface->height;
    plain_.bottomUp = surface->bottomUp;
    plain_.format = DeviceTextFormat::k32Premultiplied;
    maskMode_ = true;
  }
  // The surface's own context, or the memory context (measuring, and the
  // fonts of drawing through the mask).
  if (maskMode_ || !TargetOf(surface, &target)) target = DeviceTextTarget();
  const DeviceTextRect c = RectOf(clip);
  // The context gets a clip only when the request has one. If the allocation fails dc_ is null,
  // which is why the drawing methods test it.
  ownDc_.reset(new (std::nothrow) DeviceTextDc(target, request != nullptr && request->clip != nullptr ? &c : nullptr));
  dc_ = ownDc_.get();
  clipSaved_ = false;
}

void DeviceText::End() {
  // The mode is read before Leave is called, so the teardown goes by the mode that painting ran
  // in.
  const bool device = mode == kPainterDevice;
  if (!Leave()) return;
  if (device) {
    maskDc_.reset();
    // The context lets go of its font and is destroyed before FreeCachedFonts deletes the fonts
    // below.
    if (dc_ != nullptr) dc_->SelectFont(nullptr);
    clip.SetEmpty();
    ownDc_.reset();
    dc_ = nullptr;
    plain_ = DeviceTextTarget();
    maskMode_ = false;
    clipSaved_ = false;
  }
  FreeCachedFonts();
}

void DeviceText::FreeCachedFonts() {
  // Deselecting comes first, since the font in the context is one of those deleted next.
  if (dc_ != nullptr) dc_->SelectFont(nullptr);
  if (field != nullptr) {
    for (int32_t i = 0; i < field->runCount; ++i) FreeCache(&field->runs[i].deviceFontCache);
    FreeCache(&field->currentFormat.deviceFontCache);
  }
  FreeCache(&format.deviceFontCache);
  for (DeviceFont* font : retired_) delete font;
  retired_.clear();
  linker_.Release();
}

void DeviceText::SelectFormat(const TextFormatRecord& next, int version) {
  // Selecting an equal format again costs nothing: the font and the spacing in the context stay.
  if (formatSelected != 0 && format.Equals(next)) return;
  if (&next != &format) {
    // The font made for the format it replaces may still be selected: it
    // stays until painting ends.
    if (format.deviceFontCache != nullptr) {
      retired_.push_back(static_cast<DeviceFont*>(format.deviceFontCache));
      format.deviceFontCache = nullptr;
    }
    format = next;
  }
  formatSelected = 1;
  // Outside device mode only the format is recorded; no font is made.
  if (mode != kPainterDevice) return;
  int language = kFontLanguageOld;
  if (version >= 6) {
    linker_.Release();
    language = field != nullptr ? field->GetFontLanguage() : kFontLanguageLatin;
  }
  DeviceFont* font = CreateDeviceFont(this, &format, &format.deviceFontCache, version, language);
  // Without a new font the previous one may still be in the context, so the retired fonts are kept
  // for a later call or for FreeCachedFonts.
  if (font == nullptr || dc_ == nullptr) return;
  const int32_t extra = field != nullptr ? field->ScaleToLayout(format.letterSpacing, false) : format.letterSpacing;
  dc_->SetCharacterExtra(extra);
  dc_->SelectFont(font);
  // The fonts of replaced formats are selected nowhere now.
  for (DeviceFont* old : retired_) delete old;
  retired_.clear();
}

// out must have room for 2 * n + 1 units, which both callers allocate, because below version 6 one
// cell can become two bytes. *wide stays false for code-page text and so keeps it away from the
// linker.
int32_t DeviceText::CellUnits(const CharCell* cells, int32_t n, int version, uint16_t* out, bool* wide) const {
  *wide = false;
  if (version >= 6) {
    bool ascii = true;
    for (int32_t i = 0; i < n; ++i) {
      out[i] = cells[i].ch;
      ascii = ascii && cells[i].ch < 128;
    }
    *wide = !ascii;
    return n;
  }
  // Code-page text: a value above 255 is a lead and a trail byte.
  std::vector<char> bytes;
  bytes.reserve(size_t(n) * 2);
  for (int32_t i = 0; i < n; ++i) {
    const uint16_t c = cells[i].ch;
    // The lead byte goes first: a cell of 0x8140 becomes the bytes 0x81, 0x40.
    if (c > 255) bytes.push_back(static_cast<char>(c >> 8));
    bytes.push_back(static_cast<char>(c & 0xFF));
  }
  const long count = CodePageToUtf16(GetSystemCodePage(), bytes.data(), bytes.size(), out, size_t(n) * 2 + 1);
  if (count >= 0) return static_cast<int32_t>(count);
  // When the conversion fails each byte becomes one unit. The cast to uint8_t stops sign
  // extension, so 0xE9 stays 0x00E9 and does not turn into 0xFFE9.
  for (size_t i = 0; i < bytes.size(); ++i) out[i] = static_cast<uint8_t>(bytes[i]);
  return static_cast<int32_t>(bytes.size());
}

// Applies the field's colour transform, swaps the first and third colour bytes and drops the top
// byte: without a field 0x112233 becomes 0x332211.
uint32_t DeviceText::MapColor(uint32_t color) const {
  const uint32_t word = field != nullptr ? field->colorTransform.ApplyToColor(color) : color;
  return (word & 0xFF) << 16 | (word & 0xFF00) | ((word >> 16) & 0xFF);
}

int32_t DeviceText::Run(bool draw, int32_t x, int32_t y, const uint16_t* units, int32_t count, bool wide,
                        int32_t* height) {
  // Measuring uses dc_ even in mask mode, since maskDc_ exists only between PrepareMask and
  // ComposeMask.
  DeviceTextDc* target = draw && maskMode_ ? maskDc_.get() : dc_;
  if (height != nullptr) *height = 0;
  if (target == nullptr || target->font() == nullptr) return 0;
  if (wide) return linker_.Run(target, desc_, draw, x, y, units, count, height);
  // Narrow text is measured even when it is drawn, so that the width returned is the same in both
  // cases.
  const int32_t width = target->MeasureText(units, count, height);
  if (draw) target->TextOut(x, y, units, count, nullptr);
  return width;
}

int32_t DeviceText::MeasureText(const CharCell* cells, int32_t n, int version, int32_t* heightOut) {
  if (heightOut != nullptr) *heightOut = 0;
  if (dc_ == nullptr || cells == nullptr || n <= 0) return 0;
  std::vector<uint16_t> units(size_t(n) * 2 + 1);
  bool wide = false;
  const int32_t count = CellUnits(cells, n, version, units.data(), &wide);
  return Run(false, 0, 0, units.data(), count, wide, heightOut);
}

void DeviceText::DrawText(int32_t x, int32_t y, const CharCell* cells, int32_t n, uint32_t color, int version) {
  // A context without a font is turned away here, so the metrics can be read below without another
  // test.
  if (dc_ == nullptr || dc_->font() == nullptr || cells == nullptr || n <= 0) return;
  std::vector<uint16_t> units(size_t(n) * 2 + 1);
  bool wide = false;
  const int32_t count = CellUnits(cells, n, version, units.data(), &wide);
  const uint32_t rgb = MapColor(color);
  if (!maskMode_) {
    dc_->SetTextColor(rgb);
    Run(true, x, y, units.data(), count, wide, nullptr);
    return;
  }
  const DeviceFontMetrics& m = dc_->font()->metrics();
  // The width is needed before drawing, because the mask has to cover the text's box first.
  const int32_t width = Run(false, x, y, units.data(), count, wide, nullptr);
  // y is the baseline: with y = 100, ascent 12 and descent 3 the box runs from 88 to 103.
  const int32_t x1 = x, y1 = y - m.ascent;
  // The sum is made in 64 bits and capped, so text far to the right cannot wrap to a negative
  // edge.
  const int32_t x2 = static_cast<int32_t>(std::min<int64_t>(int64_t{x} + width, INT32_MAX));
  const int32_t y2 = y + m.descent;
  if (!PrepareMask(x1, y1, x2, y2)) return;
  // Text that goes to a sink keeps its own colour (nothing reaches the mask).
  maskDc_->SetTextColor(CurrentDeviceTextSink() != nullptr ? rgb : kWhite);
  Run(true, x, y, units.data(), count, wide, nullptr);
  ComposeMask(x1, y1, x2, y2, rgb);
}

void DeviceText::FillRectDevice(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color) {
  if (dc_ == nullptr) return;
  const uint32_t rgb = MapColor(color);
  if (!maskMode_) {
    dc_->FillRect(x1, y1, x2, y2, rgb);
    return;
  }
  if (!PrepareMask(x1, y1, x2, y2)) return;
  maskDc_->FillRect(x1, y1, x2, y2, kWhite);
  ComposeMask(x1, y1, x2, y2, rgb);
}

void DeviceText::DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color, int32_t flag) {
  if (mode != kPainterDevice) {
    // The flag matters only in this branch, where it chooses the drawing that receives the line.
    DrawOutlineLine(x1, y1, x2, y2, color, flag != 0);
    return;
  }
  if (dc_ == nullptr) return;
  const uint32_t rgb = MapColor(color);
  if (!maskMode_) {
    dc_->DrawLine(x1, y1, x2, y2, rgb);
    return;
  }
  // The end points may come in any order, but the mask box needs its smaller corner first. The
  // line itself is drawn with the points as given.
  int32_t left = std::min(x1, x2), right = std::max(x1, x2), top = std::min(y1, y2), bottom = std::max(y1, y2);
  if (left == right && right < INT32_MAX) ++right;  // a line without width or height still covers a pixel
  if (top == bottom && bottom < INT32_MAX) ++bottom;
  if (!PrepareMask(left, top, right, bottom)) return;
  maskDc_->DrawLine(x1, y1, x2, y2, kWhite);
  ComposeMask(left, top, right, bottom, rgb);
}

void DeviceText::GetMetrics(int32_t* ascent, int32_t* descent, int32_t* averageWidth) {
  DeviceFont* font = dc_ != nullptr ? dc_->font() : nullptr;
  *ascent = font != nullptr ? font->metrics().ascent : 0;
  *descent = font != nullptr ? font->metrics().descent : 0;
  *averageWidth = font != nullptr ? font->metrics().averageWidth : 0;
}

void DeviceText::SetClip(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  SRect rect;
  SRect::FromPoints(x1, y1, x2, y2, &rect);
  if (mode != kPainterDevice) {
    AddClipRect(rect);
    return;
  }
  // Two clips are narrowed side by side: the painter's own, which ComposeMask passes on, and that
  // of the context, which cuts direct drawing. Calls can only shrink them; BeginGdi starts afresh.
  SRect narrowed;
  SRect::Intersect(clip, rect, &narrowed);
  clip = narrowed;
  if (dc_ == nullptr) return;
  clipSaved_ = true;
  const DeviceTextRect current = dc_->clip();
  DeviceTextRect next{std::max(current.left, rect.xmin), std::max(current.top, rect.ymin),
                      std::min(current.right, rect.xmax), std::min(current.bottom, rect.ymax)};
  if (narrowed.IsEmpty()) next = DeviceTextRect{0, 0, 0, 0};
  dc_->SetClip(&next);
}

// Readies the shared mask for one drawing step; the caller must have checked dc_. The order
// matters: Ensure may replace the mask's bits, so the context is made over Target only afterwards.
// On false the caller draws nothing.
bool DeviceText::PrepareMask(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  DeviceTextMask& mask = SharedDeviceTextMask();
  if (x2 < 0 || y2 < 0 || !mask.Ensure(x2, y2)) return false;
  mask.Clear(x1, y1, x2, y2);
  maskDc_.reset(new (std::nothrow) DeviceTextDc(mask.Target(), nullptr));
  if (maskDc_ == nullptr || !maskDc_->valid()) return false;
  // The mask context takes over the font and the letter spacing, so text comes out as wide as it
  // was measured with dc_.
  maskDc_->SelectFont(dc_->font());
  maskDc_->SetCharacterExtra(dc_->characterExtra());
  return true;
}

// Ends the step that PrepareMask began. The mask context is dropped each time because a later
// Ensure may replace the bits it points to.
void DeviceText::ComposeMask(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t rgb) {
  SharedDeviceTextMask().Compose(plain_, x1, y1, x2, y2, clip, rgb);
  maskDc_.reset();
}

}  // namespace vxm
