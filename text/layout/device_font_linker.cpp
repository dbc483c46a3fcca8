/*
 * Draws or measures UTF-16 text with several fonts when the selected one lacks some characters.
 * Run cuts the text into pieces of one font each, asking FontFor for the first unit of a piece and
 * Known for the units that may join it. Linked fonts are owned by the linker and kept between
 * calls.
 */
#include "text/layout/device_font_linker.h"

#include <algorithm>

namespace vxm {

// Font pointers handed out earlier are dead after this call, which FontFor also makes when a 17th
// font is needed.
void DeviceFontLinker::Release() {
  for (int i = 0; i < count_; ++i) {
    delete fonts_[i];
    fonts_[i] = nullptr;
  }
  count_ = 0;
}

DeviceFont* DeviceFontLinker::Known(DeviceFont* selected, uint32_t code) const {
  // Control codes below 32 and the last refused character stay with the selected font, so they
  // never cause a font to be made.
  if (selected == nullptr || code < 32 || code == refused_ || selected->HasGlyph(code)) return selected;
  for (int i = 0; i < count_; ++i)
    if (fonts_[i]->HasGlyph(code)) return fonts_[i];
  return nullptr;
}

DeviceFont* DeviceFontLinker::FontFor(DeviceFont* selected, const DeviceFontDesc& desc, uint32_t code) {
  if (DeviceFont* known = Known(selected, code)) return known;
  if (selected == nullptr) return nullptr;
  DeviceFont* linked = DeviceFont::CreateForCharacter(desc, code);
  if (linked == nullptr) {
    // Only the latest refusal is kept; another refused character replaces it.
    refused_ = code;  // not asked again for the same character
    return selected;
  }
  if (count_ == kMaxLinkedFonts) Release();
  fonts_[count_++] = linked;
  return linked;
}

int32_t DeviceFontLinker::Run(DeviceTextDc* dc, const DeviceFontDesc& desc, bool draw, int32_t x, int32_t y,
                              const uint16_t* units, int count, int32_t* height) {
  if (height != nullptr) *height = 0;
  DeviceFont* selected = dc != nullptr ? dc->font() : nullptr;
  if (selected == nullptr || units == nullptr || count <= 0) return 0;
  int64_t width = 0;
  int32_t tallest = 0;
  int start = 0;
  while (start < count) {
    DeviceFont* font = FontFor(selected, desc, units[start]);
    int end = start + 1;
    // Only fonts already at hand extend the piece, so that no font is made
    // (and the cache perhaps emptied) while this piece's font is in use.
    while (end < count && Known(selected, units[end]) == font) ++end;
    dc->SelectFont(font);
    int32_t pieceHeight = 0;
    const int32_t pieceWidth = dc->MeasureText(units + start, end - start, &pieceHeight);
    // The pen position is summed in 64 bits and clamped, so very long text cannot wrap around to
    // the other side.
    if (draw) dc->TextOut(static_cast<int32_t>(std::clamp<int64_t>(x + width, INT32_MIN, INT32_MAX)), y,
                          units + start, end - start, nullptr);
    width += pieceWidth;
    tallest = std::max(tallest, pieceHeight);
    start = end;
  }
  // Gives dc its own font back, as the next call reads the selected font from it.
  dc->SelectFont(selected);
  if (height != nullptr) *height = tallest;
  return static_cast<int32_t>(std::min<int64_t>(width, INT32_MAX));
}

}  // namespace vxm
