// TextFormatNative: the record behind a script TextFormat object. Every
// property may be present or absent (one presence bit each); the functions
// here move values between it and the run and paragraph records of a field.
#pragma once

#include <cstdint>

#include "core/memory/gc_object.h"

namespace vxm {

class PlayerCore;
class ScriptObject;
class ScriptString;
struct ParagraphFormat;
struct TextFormatRecord;

// Presence bits.
constexpr uint32_t kFormatFont = 0x0001;
constexpr uint32_t kFormatSize = 0x0002;
constexpr uint32_t kFormatColor = 0x0004;
constexpr uint32_t kFormatBold = 0x0008;
constexpr uint32_t kFormatItalic = 0x0010;
constexpr uint32_t kFormatUnderline = 0x0020;
constexpr uint32_t kFormatUrl = 0x0040;
constexpr uint32_t kFormatTarget = 0x0080;
constexpr uint32_t kFormatAlign = 0x0100;
constexpr uint32_t kFormatLeftMargin = 0x0200;
constexpr uint32_t kFormatRightMargin = 0x0400;
constexpr uint32_t kFormatIndent = 0x0800;
constexpr uint32_t kFormatLeading = 0x1000;
constexpr uint32_t kFormatBlockIndent = 0x2000;
constexpr uint32_t kFormatTabStops = 0x4000;
constexpr uint32_t kFormatBullet = 0x8000;
constexpr uint32_t kFormatKerning = 0x20000;
constexpr uint32_t kFormatLetterSpacing = 0x40000;
constexpr uint32_t kFormatCharacterBits = 0x600FF;
constexpr uint32_t kFormatParagraphBits = 0x0FF00;

// display values.
enum TextDisplay : int32_t { kDisplayBlock = 0, kDisplayInline = 1, kDisplayNone = 2 };

// Run sizes applied from a format are kept within 1..127 points.
constexpr int32_t kMinFormatSizeTwips = 20;
constexpr int32_t kMaxFormatSizeTwips = 2540;

class TextFormatNative : public GcObject {
 public:
  explicit TextFormatNative(PlayerCore* owner);
  ~TextFormatNative() override;  // frees the tab stops
  TextFormatNative(const TextFormatNative&) = delete;
  TextFormatNative& operator=(const TextFormatNative&) = delete;

  // On the player's collector; null when memory runs out.
  static TextFormatNative* New(PlayerCore& player);

  bool Has(uint32_t bit) const { return (present & bit) != 0; }
  void SetFont(ScriptString* s);
  void SetUrl(ScriptString* s);
  void SetTarget(ScriptString* s);
  // A copy of count stops (none for count < 1); false without memory.
  bool SetTabStops(const int32_t* stops, int32_t count);
  void ClearTabStops();

  // Present character properties into a run record (size limited to
  // 20..2540 twips, letter spacing rounded to twips).
  void ApplyToRecord(TextFormatRecord* record, int version) const;
  // Present paragraph properties into a paragraph record (pixels to twips).
  void ApplyToParagraph(ParagraphFormat* paragraph) const;
  // Every character property from a run record (all present).
  void ReadRecord(const TextFormatRecord& record, int version);
  // Every paragraph property from a paragraph record (all present).
  void ReadParagraph(const ParagraphFormat& paragraph);
  // Reading a range back: a property stays present only while every run (or
  // paragraph) met agrees; conflicts collects the properties that did not.
  void MergeRun(const TextFormatRecord& record, uint32_t* conflicts, int version);
  void MergeParagraph(const ParagraphFormat& paragraph, uint32_t* conflicts);

  int32_t* tabStops = nullptr;  // MemAlloc, pixels
  int32_t tabStopCount = 0;
  PlayerCore* player = nullptr;
  ScriptString* font = nullptr;
  int32_t size = 0;  // points
  uint32_t color = 0;  // 0xRRGGBB
  ScriptString* url = nullptr;
  ScriptString* target = nullptr;
  uint32_t bold = 0;
  uint32_t italic = 0;
  uint32_t underline = 0;
  int32_t align = 0;
  int32_t leftMargin = 0;  // pixels
  int32_t rightMargin = 0;
  int32_t indent = 0;
  int32_t blockIndent = 0;
  int32_t leading = 0;
  uint32_t bullet = 0;
  uint32_t present = 0;
  int32_t display = kDisplayBlock;
  uint32_t kerning = 0;
  double letterSpacing = 0;  // pixels
};

// Colours between 0xRRGGBB and the record's byte order (red lowest, alpha 255).
uint32_t ScriptColorToRecord(uint32_t rgb);
uint32_t RecordColorToScript(uint32_t color);

// The record of a TextFormat object (class code 18), else null.
TextFormatNative* TextFormatNativeOf(const ScriptObject* object);
// Makes the record the object's native data and the object a TextFormat.
void AttachTextFormatNative(ScriptObject* object, TextFormatNative* native);

}  // namespace vxm
