/*
 * Stores, copies and compares character and paragraph formats, and converts tab stops to and from
 * text. Character records keep cached metrics beside their properties; the setters drop them and
 * Equals ignores them. A paragraph format owns three heap arrays: the tab stops, and two parallel
 * arrays of line extras that share one length. When memory runs out, an array ends up empty or
 * keeps its old contents and its count follows, so readers can go by the counts alone.
 */
#include "text/formats/text_format_record.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/base/cstring_utils.h"
#include "core/memory/mem_alloc.h"
#include "text/layout/text_painter.h"

namespace vxm {

namespace {

// A null text is stored as an empty one. The limit counts bytes, not characters; SIZE_MAX keeps
// the whole text.
void StoreCut(StringBuffer* out, const char* text, size_t limit) {
  if (text == nullptr) text = "";
  out->SetTextN(text, std::min(std::strlen(text), limit));
}

// Compares local copies whose last byte is forced to 0, so the comparison stops inside the buffer
// even if a target was filled without a terminator. Letter case does not count.
bool TargetsEqual(const char* a, const char* b) {
  char x[kFormatTargetSize];
  char y[kFormatTargetSize];
  std::memcpy(x, a, sizeof x);
  std::memcpy(y, b, sizeof y);
  x[kFormatTargetSize - 1] = 0;
  y[kFormatTargetSize - 1] = 0;
  return StrCompareNoCase(x, y) == 0;
}

}  // namespace

TextFormatRecord::TextFormatRecord() = default;

TextFormatRecord::TextFormatRecord(const TextFormatRecord& other) { Assign(other); }

// The metrics are copied together with styleFlags, so kTextMetricsValid still describes the values
// beside it. The device-font cache of a RunFormatRecord is not handled here; its own assignment
// operators clear it.
void TextFormatRecord::Assign(const TextFormatRecord& other) {
  if (&other == this) return;
  legacyFontName = other.legacyFontName;
  fontName = other.fontName;
  std::memcpy(target, other.target, kFormatTargetSize);
  target[kFormatTargetSize - 1] = 0;
  url = other.url;
  imageMarkup = other.imageMarkup;
  styleFlags = other.styleFlags;
  color = other.color;
  size = other.size;
  letterSpacing = other.letterSpacing;
  ascent = other.ascent;
  descent = other.descent;
  averageWidth = other.averageWidth;
}

void TextFormatRecord::SetFontName(const char* name, int version) {
  // Both names are emptied before the new one is read, so name must not point into this record.
  // After a call with version 5, FontNameFor(6) gives an empty name.
  legacyFontName.SetText("");
  fontName.SetText("");
  StoreCut(version >= 6 ? &fontName : &legacyFontName, name, kFormatTextLimit);
  InvalidateMetrics();
}

void TextFormatRecord::SelectInto(TextPainter* painter, int version) {
  (void)painter;
  (void)version;
}

void TextFormatRecord::SetUrl(const char* text, bool keepLong) {
  StoreCut(&url, text, keepLong ? SIZE_MAX : kFormatTextLimit);
  InvalidateMetrics();
}

void TextFormatRecord::SetTarget(const char* text) {
  std::memset(target, 0, sizeof target);
  // Copies at most 31 bytes into the zeroed buffer, which leaves the last byte as the terminator;
  // strncpy would not add one to a longer text.
  if (text != nullptr) std::strncpy(target, text, kFormatTargetSize - 1);
  InvalidateMetrics();
}

// Resets everything but letterSpacing, which keeps its old value. The style is stored as given
// after SetFontName has cleared the metrics bit, so callers should pass it without
// kTextMetricsValid.
void TextFormatRecord::Set(const char* name, int32_t newSize, uint32_t style, uint32_t newColor, int version) {
  SetFontName(name, version);
  size = newSize;
  styleFlags = style;
  color = newColor;
  std::memset(target, 0, sizeof target);
  url.SetText("");
  imageMarkup.SetText("");
  ascent = descent = averageWidth = -1;
}

void TextFormatRecord::InvalidateMetrics() {
  ascent = descent = averageWidth = -1;
  styleFlags &= ~kTextMetricsValid;
}

// Metrics and their valid bit are left out because they are derived data: a record that has been
// measured still equals an unmeasured one with the same properties.
bool TextFormatRecord::Equals(const TextFormatRecord& other) const {
  return legacyFontName.Equals(other.legacyFontName) && fontName.Equals(other.fontName) && url.Equals(other.url) &&
         imageMarkup.Equals(other.imageMarkup) && TargetsEqual(target, other.target) && size == other.size &&
         color == other.color && letterSpacing == other.letterSpacing &&
         (styleFlags & ~kTextMetricsValid) == (other.styleFlags & ~kTextMetricsValid);
}

const char* TextFormatRecord::FontNameFor(int version) const {
  const StringBuffer& name = version >= 6 ? fontName : legacyFontName;
  return name.Data() != nullptr ? name.Data() : "";
}

int32_t TextFormatRecord::SizeInPoints() const {
  if (size >= 0) return size / 10;
  // A size of -240 gives 12 points, as does a positive 120 above; the unset -1 gives 0. Negating
  // as unsigned keeps the lowest int32_t value from overflowing.
  return static_cast<int32_t>((0u - static_cast<uint32_t>(size)) / 20u);
}

void RunFormatRecord::SelectInto(TextPainter* painter, int version) {
  if (painter != nullptr) painter->SelectFormat(*this, version);
}

// ---------------------------------------------------------------------------

ParagraphFormat::ParagraphFormat(const ParagraphFormat& other) {
  Init();
  Assign(other);
}

// Overwrites the pointers without freeing them, so it may run only on a new or released object; on
// a live one the three arrays would leak.
void ParagraphFormat::Init() {
  tabStops = nullptr;
  tabStopCount = 0;
  align = kTextAlignLeft;
  leftMargin = rightMargin = indent = leading = blockIndent = 0;
  bullet = 0;
  lineExtraLeft = static_cast<uint16_t*>(MemAlloc(sizeof(uint16_t)));
  lineExtraRight = static_cast<uint16_t*>(MemAlloc(sizeof(uint16_t)));
  // The two extras arrays exist together or not at all, since lineExtraCount stands for the length
  // of both. With a count of 0, ExtraLeft and ExtraRight give 0 for every line.
  if (lineExtraLeft == nullptr || lineExtraRight == nullptr) {
    MemFree(lineExtraLeft);
    MemFree(lineExtraRight);
    lineExtraLeft = lineExtraRight = nullptr;
    lineExtraCount = 0;
    return;
  }
  lineExtraLeft[0] = lineExtraRight[0] = 0;
  lineExtraCount = 1;
}

void ParagraphFormat::Release() {
  MemFree(tabStops);
  MemFree(lineExtraLeft);
  MemFree(lineExtraRight);
  tabStops = nullptr;
  tabStopCount = 0;
  lineExtraLeft = lineExtraRight = nullptr;
  lineExtraCount = 0;
}

void ParagraphFormat::Assign(const ParagraphFormat& other) {
  // Needed for more than speed: copying the tab stops frees this object's array first, which would
  // be the source as well.
  if (&other == this) return;
  // One spare entry keeps the request above zero bytes when the source has no extras, so a null
  // result here means that memory ran out.
  auto* left = static_cast<uint16_t*>(MemAlloc(sizeof(uint16_t) * (other.lineExtraCount + 1)));
  auto* right = static_cast<uint16_t*>(MemAlloc(sizeof(uint16_t) * (other.lineExtraCount + 1)));
  MemFree(lineExtraLeft);
  MemFree(lineExtraRight);
  lineExtraLeft = left;
  lineExtraRight = right;
  lineExtraCount = 0;
  if (left != nullptr && right != nullptr) {
    if (other.lineExtraCount > 0) {
      std::memcpy(left, other.lineExtraLeft, sizeof(uint16_t) * other.lineExtraCount);
      std::memcpy(right, other.lineExtraRight, sizeof(uint16_t) * other.lineExtraCount);
    }
    lineExtraCount = other.lineExtraCount;
  } else {
    MemFree(left);
    MemFree(right);
    // The copy goes on without line extras; the remaining fields are still taken over.
    lineExtraLeft = lineExtraRight = nullptr;
  }
  CopyTabStops(other);
  align = other.align;
  leftMargin = other.leftMargin;
  rightMargin = other.rightMargin;
  indent = other.indent;
  leading = other.leading;
  blockIndent = other.blockIndent;
  bullet = other.bullet;
}

bool ParagraphFormat::Equals(const ParagraphFormat& other) const {
  const uint32_t n = std::max(lineExtraCount, other.lineExtraCount);
  // Compares up to the longer count, with missing entries read as 0, so extras {5} equal {5, 0,
  // 0}. Growing the arrays therefore does not by itself make two formats differ.
  for (uint32_t i = 0; i < n; ++i) {
    if (ExtraLeft(i) != other.ExtraLeft(i) || ExtraRight(i) != other.ExtraRight(i)) return false;
  }
  return leftMargin == other.leftMargin && rightMargin == other.rightMargin && align == other.align &&
         indent == other.indent && blockIndent == other.blockIndent && bullet == other.bullet &&
         leading == other.leading && TabStopsEqual(other);
}

bool ParagraphFormat::IsPlain() const {
  for (uint32_t i = 0; i < lineExtraCount; ++i) {
    if (lineExtraLeft[i] != 0 || lineExtraRight[i] != 0) return false;
  }
  return leftMargin == 0 && rightMargin == 0 && indent == 0 && blockIndent == 0 && leading == 0 &&
         tabStopCount == 0;
}

bool ParagraphFormat::GrowExtras(uint32_t line) {
  if (line < lineExtraCount) return true;
  uint32_t grow = 10;
  if (line + 1 - lineExtraCount > 10) grow = line + 1 - lineExtraCount + 10;
  const uint32_t size = lineExtraCount + grow;
  auto* left = static_cast<uint16_t*>(MemAlloc(sizeof(uint16_t) * size));
  auto* right = static_cast<uint16_t*>(MemAlloc(sizeof(uint16_t) * size));
  if (left == nullptr || right == nullptr) {
    MemFree(left);
    MemFree(right);
    // The old arrays are still in place here, and the setter that called drops its value.
    return false;
  }
  std::memset(left, 0, sizeof(uint16_t) * size);
  std::memset(right, 0, sizeof(uint16_t) * size);
  if (lineExtraCount > 0) {
    std::memcpy(left, lineExtraLeft, sizeof(uint16_t) * lineExtraCount);
    std::memcpy(right, lineExtraRight, sizeof(uint16_t) * lineExtraCount);
  }
  MemFree(lineExtraLeft);
  MemFree(lineExtraRight);
  lineExtraLeft = left;
  lineExtraRight = right;
  lineExtraCount = size;
  return true;
}

void ParagraphFormat::SetExtraLeft(uint16_t value, uint32_t line) {
  if (GrowExtras(line)) lineExtraLeft[line] = value;
}

void ParagraphFormat::SetExtraRight(uint16_t value, uint32_t line) {
  if (GrowExtras(line)) lineExtraRight[line] = value;
}

void ParagraphFormat::ResetLineExtras() {
  // A single entry is zeroed in place; any other length, 0 included, goes through a fresh
  // allocation of one entry.
  if (lineExtraCount == 1) {
    lineExtraLeft[0] = lineExtraRight[0] = 0;
    return;
  }
  MemFree(lineExtraLeft);
  MemFree(lineExtraRight);
  lineExtraLeft = lineExtraRight = nullptr;
  lineExtraCount = 0;
  lineExtraLeft = static_cast<uint16_t*>(MemAlloc(sizeof(uint16_t)));
  lineExtraRight = static_cast<uint16_t*>(MemAlloc(sizeof(uint16_t)));
  if (lineExtraLeft == nullptr || lineExtraRight == nullptr) {
    MemFree(lineExtraLeft);
    MemFree(lineExtraRight);
    lineExtraLeft = lineExtraRight = nullptr;
    return;
  }
  lineExtraLeft[0] = lineExtraRight[0] = 0;
  lineExtraCount = 1;
}

void ParagraphFormat::SetTabStops(const int32_t* stops, int32_t count) {
  // The old array is freed before stops is read, so stops must not point to this object's own
  // tabStops.
  ClearTabStops();
  if (count < 1 || stops == nullptr) return;
  auto* copy = static_cast<int32_t*>(MemAlloc(sizeof(int32_t) * size_t(count)));
  if (copy == nullptr) return;
  std::memcpy(copy, stops, sizeof(int32_t) * size_t(count));
  tabStops = copy;
  tabStopCount = count;
}

void ParagraphFormat::ClearTabStops() {
  MemFree(tabStops);
  tabStops = nullptr;
  tabStopCount = 0;
}

// Position matters: 10, 20 and 20, 10 count as different.
bool ParagraphFormat::TabStopsEqual(const ParagraphFormat& other) const {
  if (tabStopCount != other.tabStopCount) return false;
  for (int32_t i = 0; i < tabStopCount; ++i) {
    if (tabStops[i] != other.tabStops[i]) return false;
  }
  return true;
}

void ParagraphFormat::ParseTabStops(const char* text) {
  ClearTabStops();
  if (text == nullptr || text[0] == 0) return;
  int32_t count = 1;
  // One entry more than there are commas, which is exactly how many the loop below stores: a comma
  // or the terminator closes each entry. "5," makes two, 5 and 0.
  for (const char* p = text; *p != 0; ++p) count += *p == ',';
  auto* stops = static_cast<int32_t*>(MemAlloc(sizeof(int32_t) * size_t(count)));
  if (stops == nullptr) return;
  int32_t index = 0;
  uint32_t value = 0;  // wraps like the 32-bit accumulator it models
  for (const char* p = text;; ++p) {
    if (*p == ',' || *p == 0) {
      stops[index++] = static_cast<int32_t>(value);
      value = 0;
      if (*p == 0) break;
    } else if (*p >= '0' && *p <= '9') {
      value = value * 10u + uint32_t(*p - '0');
    }
  }
  // The members are set only after the whole text is parsed; a failed allocation leaves the list
  // cleared.
  tabStops = stops;
  tabStopCount = count;
}

// Appends to what out already holds, and adds nothing when there are no stops.
void ParagraphFormat::WriteTabStops(StringBuffer* out) const {
  for (int32_t i = 0; i < tabStopCount; ++i) {
    if (i > 0) out->AppendChar(',');
    out->AppendInt(tabStops[i], 10);
  }
}

}  // namespace vxm
