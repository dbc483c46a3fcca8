// Run and paragraph formats of a text field: TextFormatRecord (font, size,
// colour, style, link, letter spacing, cached metrics), RunFormatRecord (the
// kind kept in a field's run table, with its device-font cache) and
// ParagraphFormat (alignment, margins, indents, leading, tab stops, bullet).
#pragma once

#include <cstdint>

#include "core/base/string_buffer.h"

namespace vxm {

class TextPainter;

// styleFlags bits.
constexpr uint32_t kTextBold = 0x0001;
constexpr uint32_t kTextItalic = 0x0002;
constexpr uint32_t kTextUnderline = 0x0008;
constexpr uint32_t kTextDoubleByte = 0x0040;
constexpr uint32_t kTextKerning = 0x0100;
constexpr uint32_t kTextMetricsValid = 0x4000;

// Font names, URLs and image markup are cut to this many bytes.
constexpr size_t kFormatTextLimit = 128;
constexpr size_t kFormatTargetSize = 32;

// Paragraph alignments.
enum TextAlign : int32_t { kTextAlignLeft = 0, kTextAlignRight = 1, kTextAlignCenter = 2, kTextAlignJustify = 3 };

struct TextFormatRecord {
  TextFormatRecord();
  TextFormatRecord(const TextFormatRecord& other);
  TextFormatRecord& operator=(const TextFormatRecord& other) {
    Assign(other);
    return *this;
  }
  virtual ~TextFormatRecord() = default;

  // Empties both names and stores the name (the version-6 one from version
  // 6), cut to 128 bytes; the metrics become invalid.
  virtual void SetFontName(const char* name, int version);
  // Makes this format the painter's current one (nothing in the base record).
  virtual void SelectInto(TextPainter* painter, int version);

  void Assign(const TextFormatRecord& other);
  // Cut to 128 bytes unless keepLong (movies of version 8 and later).
  void SetUrl(const char* text, bool keepLong);
  // At most 31 characters.
  void SetTarget(const char* text);
  void Set(const char* name, int32_t size, uint32_t style, uint32_t color, int version);
  void InvalidateMetrics();
  bool Equals(const TextFormatRecord& other) const;
  // Ascent, descent and average width in layout units for the painter's
  // kind (device or embedded); computed once until invalidated.
  void EnsureMetrics(TextPainter* painter, int version);
  // The name the movie version uses.
  const char* FontNameFor(int version) const;
  // |size| / 20 in points (a stored positive value / 10).
  int32_t SizeInPoints() const;

  StringBuffer legacyFontName;  // movies below version 6 (code-page text)
  StringBuffer fontName;        // version 6 and later (UTF-8)
  char target[kFormatTargetSize] = {};
  StringBuffer url;
  StringBuffer imageMarkup;
  uint32_t styleFlags = 0;
  uint32_t color = 0xFF000000;  // bytes R, G, B, A from the low end
  int32_t size = -1;            // twips, negated; -1 unset
  int32_t letterSpacing = 0;    // twips
  int32_t ascent = -1;          // layout units; -1 not computed
  int32_t descent = -1;
  int32_t averageWidth = -1;
};

// An entry of a field's run table (and the field's current format).
struct RunFormatRecord : TextFormatRecord {
  RunFormatRecord() = default;
  RunFormatRecord(const RunFormatRecord& other) : TextFormatRecord(other) {}
  explicit RunFormatRecord(const TextFormatRecord& other) : TextFormatRecord(other) {}
  // Copies the format and clears the device-font cache (a device font is
  // never shared by two records).
  RunFormatRecord& operator=(const TextFormatRecord& other) {
    Assign(other);
    deviceFontCache = nullptr;
    return *this;
  }
  RunFormatRecord& operator=(const RunFormatRecord& other) {
    Assign(other);
    deviceFontCache = nullptr;
    return *this;
  }
  void SelectInto(TextPainter* painter, int version) override;

  void* deviceFontCache = nullptr;  // the device painter's font for this record
};

struct ParagraphFormat {
  ParagraphFormat() { Init(); }
  ParagraphFormat(const ParagraphFormat& other);
  ParagraphFormat& operator=(const ParagraphFormat& other) {
    Assign(other);
    return *this;
  }
  ~ParagraphFormat() { Release(); }

  // No tab stops, everything 0, one zero line extra on each side.
  void Init();
  void Assign(const ParagraphFormat& other);
  void Release();
  bool Equals(const ParagraphFormat& other) const;
  // No margins, indents, leading, line extras or tab stops (align and bullet ignored).
  bool IsPlain() const;
  void SetExtraLeft(uint16_t value, uint32_t line);
  void SetExtraRight(uint16_t value, uint32_t line);
  // The extra margin of a line; 0 past the arrays.
  uint16_t ExtraLeft(uint32_t line) const { return line < lineExtraCount ? lineExtraLeft[line] : 0; }
  uint16_t ExtraRight(uint32_t line) const { return line < lineExtraCount ? lineExtraRight[line] : 0; }
  void ResetLineExtras();
  void SetTabStops(const int32_t* stops, int32_t count);
  void CopyTabStops(const ParagraphFormat& other) { SetTabStops(other.tabStops, other.tabStopCount); }
  void ClearTabStops();
  bool TabStopsEqual(const ParagraphFormat& other) const;
  // "10,,-20" gives 10, 0, 20: digits accumulate, every other byte but ','
  // is skipped.
  void ParseTabStops(const char* text);
  // Signed decimals joined by ",".
  void WriteTabStops(StringBuffer* out) const;

  int32_t* tabStops = nullptr;  // pixels, in the order given
  int32_t tabStopCount = 0;     // 0 = default stops
  int32_t align = kTextAlignLeft;
  uint32_t lineExtraCount = 0;
  uint16_t* lineExtraLeft = nullptr;   // twips per laid-out line
  uint16_t* lineExtraRight = nullptr;
  int32_t leftMargin = 0;  // twips
  int32_t rightMargin = 0;
  int32_t indent = 0;
  int32_t leading = 0;
  int32_t blockIndent = 0;
  uint32_t bullet = 0;

 private:
  bool GrowExtras(uint32_t line);
};

}  // namespace vxm
