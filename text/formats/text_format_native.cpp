/*
 * Moves text properties between the record behind a script TextFormat and the run and paragraph
 * records of a field. The Apply functions write the properties whose presence bit is set, the Read
 * functions fill a whole group and set its bits, and the Merge functions reduce several runs or
 * paragraphs to what they have in common. Sizes are in points or pixels on the script side and
 * mostly in twips, twentieths of those units, on the field side. Strings are stored through
 * GcStore, whereas the tab stop array is allocated by hand and belongs to the record.
 */
#include "text/formats/text_format_native.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/memory/garbage_collector.h"
#include "core/memory/mem_alloc.h"
#include "core/script/script_object.h"
#include "core/script/script_string.h"
#include "player/player_core.h"
#include "text/formats/text_format_record.h"

namespace vxm {

namespace {

constexpr int32_t kTwipsPerPixel = 20;

// Pixels to twips for the paragraph properties (wrapping like a 32-bit multiply).
int32_t ToTwips(int32_t pixels) { return static_cast<int32_t>(static_cast<uint32_t>(pixels) * 20u); }

// Division drops the fraction toward zero: 39 twips give 1 pixel and -39 give -1.
int32_t ToPixels(int32_t twips) { return twips / kTwipsPerPixel; }

// A MemAlloc narrow copy of a string value (null for none or empty).
char* NarrowCopy(ScriptString* s) { return s != nullptr ? s->ToNarrowCopy() : nullptr; }

// Applies an optional narrow text: a copy goes to set; without one, movies of
// version 7 and later store the empty text.
template <class Setter>
void ApplyText(ScriptString* s, int version, Setter set) {
  // Without a copy, versions below 7 leave the old value in the record. The copy is freed right
  // after set returns, so set must not keep the pointer.
  char* text = NarrowCopy(s);
  if (text != nullptr) {
    set(text);
    MemFree(text);
  } else if (version >= 7) {
    set("");
  }
}

// Null equals only null; two distinct objects are compared by content.
bool SameString(ScriptString* a, ScriptString* b) {
  if (a == b) return true;
  if (a == nullptr || b == nullptr) return false;
  return ScriptString::Equals(a, b);
}

// The first value met is stored, an equal one changes nothing, and a different one clears the
// presence bit and marks a conflict. The conflict bit is what makes this final: for bold values 1,
// 0, 1 the third would otherwise look like a first value and be stored again. Callers must pass
// the same conflicts word, zero at the start, for the whole range.
template <class T>
void MergeValue(TextFormatNative* n, uint32_t bit, uint32_t* conflicts, T* slot, T value) {
  if (*conflicts & bit) return;
  if (!n->Has(bit)) {
    *slot = value;
    n->present |= bit;
  } else if (!(*slot == value)) {
    n->present &= ~bit;
    *conflicts |= bit;
  }
}

}  // namespace

// The three strings start as the player's shared empty string, but no presence bit is set, so a
// new record applies nothing.
TextFormatNative::TextFormatNative(PlayerCore* owner) {
  GcStore(this, &player, owner);
  ScriptString* empty = owner != nullptr ? owner->emptyString() : nullptr;
  SetFont(empty);
  SetUrl(empty);
  SetTarget(empty);
}

TextFormatNative::~TextFormatNative() { ClearTabStops(); }

TextFormatNative* TextFormatNative::New(PlayerCore& owner) { return new (owner.collector()) TextFormatNative(&owner); }

void TextFormatNative::SetFont(ScriptString* s) { GcStore(this, &font, s); }
void TextFormatNative::SetUrl(ScriptString* s) { GcStore(this, &url, s); }
void TextFormatNative::SetTarget(ScriptString* s) { GcStore(this, &target, s); }

// The old array is freed first, so stops must not point into it. If the allocation fails, the
// record is left with no stops.
bool TextFormatNative::SetTabStops(const int32_t* stops, int32_t count) {
  ClearTabStops();
  if (count < 1 || stops == nullptr) return true;
  auto* copy = static_cast<int32_t*>(MemAlloc(sizeof(int32_t) * size_t(count)));
  if (copy == nullptr) return false;
  std::memcpy(copy, stops, sizeof(int32_t) * size_t(count));
  tabStops = copy;
  tabStopCount = count;
  return true;
}

// Pointer and count are reset together because MergeParagraph trusts the count when it reads the
// array.
void TextFormatNative::ClearTabStops() {
  MemFree(tabStops);
  tabStops = nullptr;
  tabStopCount = 0;
}

// Swaps the red and blue bytes and sets alpha to 255: 0x112233 becomes 0xFF332211.
uint32_t ScriptColorToRecord(uint32_t rgb) {
  return 0xFF000000u | ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

// The reverse swap, dropping alpha: 0xFF332211 becomes 0x112233.
uint32_t RecordColorToScript(uint32_t color) {
  return ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
}

// Properties without a presence bit leave the record's own values in place, which lets one format
// be laid over another.
void TextFormatNative::ApplyToRecord(TextFormatRecord* record, int version) const {
  const TextFormatNative& n = *this;
  if (n.Has(kFormatFont)) {
    // With no text to copy, the record keeps its font in all versions, unlike url and target
    // below.
    if (char* name = NarrowCopy(n.font)) {
      record->SetFontName(name, version);
      MemFree(name);
    }
  }
  if (n.Has(kFormatSize)) {
    // The product is formed in 64 bits so that a huge size is clamped instead of overflowing: 200
    // points give 4000 twips, cut to 2540, and 0 is raised to 20.
    const int64_t twips = std::clamp<int64_t>(int64_t{n.size} * kTwipsPerPixel, kMinFormatSizeTwips,
                                              kMaxFormatSizeTwips);
    // The record stores the size negated, so 12 points become -240.
    record->size = -static_cast<int32_t>(twips);
    record->InvalidateMetrics();
  }
  // A property that is present but zero clears the flag; an absent one leaves it as it was.
  auto style = [&](uint32_t bit, uint32_t on, uint32_t flag) {
    if (!n.Has(bit)) return;
    if (on) {
      record->styleFlags |= flag;
    } else {
      record->styleFlags &= ~flag;
    }
  };
  style(kFormatBold, n.bold, kTextBold);
  style(kFormatItalic, n.italic, kTextItalic);
  style(kFormatUnderline, n.underline, kTextUnderline);
  style(kFormatKerning, n.kerning, kTextKerning);
  if (n.Has(kFormatLetterSpacing)) {
    const double twips = std::nearbyint(n.letterSpacing * kTwipsPerPixel);
    // Converting a double outside the int32 range is undefined in C++, so such values, and NaN,
    // which fails both comparisons, become INT32_MIN. In the normal case 1.23 pixels are 24.6
    // twips, stored as 25.
    record->letterSpacing = twips > -2147483649.0 && twips < 2147483648.0 ? static_cast<int32_t>(twips) : INT32_MIN;
    record->InvalidateMetrics();
  }
  if (n.Has(kFormatColor)) record->color = ScriptColorToRecord(n.color);
  if (n.Has(kFormatUrl)) {
    ApplyText(n.url, version, [&](const char* text) { record->SetUrl(text, version >= 8); });
  }
  if (n.Has(kFormatTarget)) {
    ApplyText(n.target, version, [&](const char* text) { record->SetTarget(text); });
  }
}

void TextFormatNative::ApplyToParagraph(ParagraphFormat* p) const {
  const TextFormatNative& n = *this;
  if (n.Has(kFormatAlign)) p->align = n.align;
  if (n.Has(kFormatLeftMargin)) p->leftMargin = ToTwips(n.leftMargin);
  if (n.Has(kFormatRightMargin)) p->rightMargin = ToTwips(n.rightMargin);
  if (n.Has(kFormatIndent)) p->indent = ToTwips(n.indent);
  if (n.Has(kFormatLeading)) p->leading = ToTwips(n.leading);
  if (n.Has(kFormatBlockIndent)) p->blockIndent = ToTwips(n.blockIndent);
  // Tab stops are passed on unscaled, here and in ReadParagraph, while the margins and indents are
  // multiplied by 20.
  if (n.Has(kFormatTabStops)) p->SetTabStops(n.tabStops, n.tabStopCount);
  if (n.Has(kFormatBullet)) p->bullet = n.bullet;
}

// Needs a non-null player, since the new strings are created through it. The bits are added to
// present, so paragraph properties read earlier survive.
void TextFormatNative::ReadRecord(const TextFormatRecord& record, int version) {
  TextFormatNative* n = this;
  PlayerCore& rt = *n->player;
  n->present |= kFormatCharacterBits;
  n->SetFont(NewStringFromNarrow(rt, record.FontNameFor(version), version));
  n->size = record.SizeInPoints();
  n->color = RecordColorToScript(record.color);
  n->bold = (record.styleFlags & kTextBold) ? 1 : 0;
  n->italic = (record.styleFlags & kTextItalic) ? 1 : 0;
  n->underline = (record.styleFlags & kTextUnderline) ? 1 : 0;
  n->kerning = (record.styleFlags & kTextKerning) ? 1 : 0;
  // 0.05 is one twentieth, and the fraction is kept: 25 twips read back as 1.25 pixels.
  n->letterSpacing = record.letterSpacing * 0.05;
  // A missing url reads as empty text, so the property counts as present.
  n->SetUrl(NewStringFromNarrow(rt, record.url.Data() != nullptr ? record.url.Data() : "", version));
  n->SetTarget(NewStringFromNarrow(rt, record.target, version));
}

// Margins and indents come back as whole pixels: 210 twips read as 10, and applying that again
// gives 200.
void TextFormatNative::ReadParagraph(const ParagraphFormat& p) {
  TextFormatNative* n = this;
  n->present |= kFormatParagraphBits;
  n->align = p.align;
  n->bullet = p.bullet;
  n->SetTabStops(p.tabStops, p.tabStopCount);
  n->leftMargin = ToPixels(p.leftMargin);
  n->rightMargin = ToPixels(p.rightMargin);
  n->indent = ToPixels(p.indent);
  n->leading = ToPixels(p.leading);
  n->blockIndent = ToPixels(p.blockIndent);
}

// Call it once per run with the same conflicts word. On a record with no bits set, the first run
// supplies all character values and later runs can only take properties away.
void TextFormatNative::MergeRun(const TextFormatRecord& record, uint32_t* conflicts, int version) {
  TextFormatNative* n = this;
  PlayerCore& rt = *n->player;
  // The setter and the field are passed separately because storing must go through GcStore, while
  // comparing just reads the pointer.
  auto text = [&](uint32_t bit, const char* value, void (TextFormatNative::*set)(ScriptString*),
                  ScriptString* TextFormatNative::*slot) {
    // Leaving early also avoids creating a string for a property already known to differ.
    if (*conflicts & bit) return;
    ScriptString* s = NewStringFromNarrow(rt, value, version);
    if (!n->Has(bit)) {
      (n->*set)(s);
      n->present |= bit;
    } else if (!SameString(n->*slot, s)) {
      n->present &= ~bit;
      *conflicts |= bit;
    }
  };
  text(kFormatFont, record.FontNameFor(version), &TextFormatNative::SetFont, &TextFormatNative::font);
  text(kFormatUrl, record.url.Data() != nullptr ? record.url.Data() : "", &TextFormatNative::SetUrl,
       &TextFormatNative::url);
  text(kFormatTarget, record.target, &TextFormatNative::SetTarget, &TextFormatNative::target);
  // Reduces a flag of any bit position to 0 or 1, the form ReadRecord stores, so that the values
  // compare equal.
  auto flag = [&](uint32_t bit) { return (record.styleFlags & bit) ? 1u : 0u; };
  MergeValue(n, kFormatBold, conflicts, &n->bold, flag(kTextBold));
  MergeValue(n, kFormatItalic, conflicts, &n->italic, flag(kTextItalic));
  MergeValue(n, kFormatUnderline, conflicts, &n->underline, flag(kTextUnderline));
  MergeValue(n, kFormatKerning, conflicts, &n->kerning, flag(kTextKerning));
  if ((*conflicts & kFormatLetterSpacing) == 0) {
    const double spacing = record.letterSpacing * 0.05;
    if (!n->Has(kFormatLetterSpacing)) {
      n->letterSpacing = spacing;
      n->present |= kFormatLetterSpacing;
    } else if (n->letterSpacing < spacing || n->letterSpacing > spacing) {
      n->present &= ~kFormatLetterSpacing;
      *conflicts |= kFormatLetterSpacing;
    }
  }
  MergeValue(n, kFormatSize, conflicts, &n->size, record.SizeInPoints());
  MergeValue(n, kFormatColor, conflicts, &n->color, RecordColorToScript(record.color));
}

// Lengths are compared after conversion to whole pixels, so paragraphs with margins of 200 and 210
// twips agree on 10.
void TextFormatNative::MergeParagraph(const ParagraphFormat& p, uint32_t* conflicts) {
  TextFormatNative* n = this;
  MergeValue(n, kFormatAlign, conflicts, &n->align, p.align);
  MergeValue(n, kFormatLeftMargin, conflicts, &n->leftMargin, ToPixels(p.leftMargin));
  MergeValue(n, kFormatRightMargin, conflicts, &n->rightMargin, ToPixels(p.rightMargin));
  MergeValue(n, kFormatIndent, conflicts, &n->indent, ToPixels(p.indent));
  MergeValue(n, kFormatLeading, conflicts, &n->leading, ToPixels(p.leading));
  MergeValue(n, kFormatBlockIndent, conflicts, &n->blockIndent, ToPixels(p.blockIndent));
  MergeValue(n, kFormatBullet, conflicts, &n->bullet, p.bullet);
  if ((*conflicts & kFormatTabStops) == 0) {
    // Equal counts are required before memcmp reads both arrays, and a count of zero skips it, as
    // the pointers may then be null.
    const bool same = n->tabStopCount == p.tabStopCount &&
                      (p.tabStopCount <= 0 ||
                       std::memcmp(n->tabStops, p.tabStops, sizeof(int32_t) * size_t(p.tabStopCount)) == 0);
    if (!n->Has(kFormatTabStops)) {
      n->SetTabStops(p.tabStops, p.tabStopCount);
      n->present |= kFormatTabStops;
    } else if (!same) {
      n->present &= ~kFormatTabStops;
      *conflicts |= kFormatTabStops;
    }
  }
}

// The class code is tested before the cast because the native data is a plain integer that says
// nothing of its type.
TextFormatNative* TextFormatNativeOf(const ScriptObject* object) {
  if (object == nullptr || object->classCode() != kClassTextFormat) return nullptr;
  return reinterpret_cast<TextFormatNative*>(object->rare().nativeData);
}

// Sets class code and data together, since TextFormatNativeOf relies on the one to interpret the
// other.
void AttachTextFormatNative(ScriptObject* object, TextFormatNative* native) {
  if (object == nullptr) return;
  object->setClassCode(kClassTextFormat);
  object->SetNativeData(reinterpret_cast<uintptr_t>(native));
}

}  // namespace vxm
