// Table 110 (TextFormat): the constructor, the property accessors (reader
// 2k-1, writer 2k for the k-th name) and getTextExtent (43).
#include "builtins/clip/text_format_natives.h"

#include <cmath>
#include <cstring>

#include "builtins/language/native_dispatchers.h"
#include "builtins/language/native_table.h"
#include "builtins/language/value_helpers.h"
#include "core/script/conversions.h"
#include "core/base/cstring_utils.h"
#include "player/interpreter/global_object.h"
#include "player/interpreter/native_call.h"
#include "core/memory/mem_alloc.h"
#include "core/script/script_object.h"
#include "core/script/script_string.h"
#include "player/player.h"
#include "text/formats/text_format_native.h"
#include "text/formats/text_format_record.h"

namespace vxm {

namespace {

// Gives script its TextFormat objects: a script object carries the accessors, and an attached
// TextFormatNative holds the values. TextFormatNatives receives every call and routes it by method
// number to the constructor, a property reader or writer, or the text measurement. The native's
// present bits tell set properties from unset ones, so a value counts once its bit is on. Objects
// arise through Construct or, for formats produced by native code, through NewTextFormatValue;
// both install the accessors before attaching the native. The player's current version decides
// which properties exist and how numbers are rounded.
constexpr int32_t kGetTextExtent = 43;
constexpr int kConstructorArguments = 17;

// These values tie the tables together. kSize is 2, so its name is entry 1 of kPropertyNames, its
// bit is entry 2 of kPropertyBits, and its methods are 3 and 4. A new property has to keep all
// three in step, and the highest writer, now 38, must stay below kGetTextExtent.
enum FormatProperty {
  kFont = 1,
  kSize,
  kColor,
  kUrl,
  kTarget,
  kBold,
  kItalic,
  kUnderline,
  kAlign,
  kLeftMargin,
  kRightMargin,
  kIndent,
  kLeading,
  kBlockIndent,
  kTabStops,
  kBullet,
  kDisplay,
  kKerning,
  kLetterSpacing,
};

// Starts at font, one entry earlier than the enum, whose values begin at 1.
constexpr const char* kPropertyNames[] = {"font",        "size",        "color",  "url",      "target",
                                          "bold",        "italic",      "underline", "align", "leftMargin",
                                          "rightMargin", "indent",      "leading", "blockIndent", "tabStops",
                                          "bullet",      "display",     "kerning", "letterSpacing"};
// Versions below 8 install a prefix of the name table, which works as long as the newer properties
// stay at its end.
constexpr int kVersion8Properties = 2;  // kerning and letterSpacing come last
constexpr int kPropertyCount = sizeof kPropertyNames / sizeof kPropertyNames[0];

// Entry 0 is padding, so a property value indexes the table directly. The later 0 belongs to
// display, which has no presence bit.
constexpr uint32_t kPropertyBits[] = {0,
                                      kFormatFont,
                                      kFormatSize,
                                      kFormatColor,
                                      kFormatUrl,
                                      kFormatTarget,
                                      kFormatBold,
                                      kFormatItalic,
                                      kFormatUnderline,
                                      kFormatAlign,
                                      kFormatLeftMargin,
                                      kFormatRightMargin,
                                      kFormatIndent,
                                      kFormatLeading,
                                      kFormatBlockIndent,
                                      kFormatTabStops,
                                      kFormatBullet,
                                      0,
                                      kFormatKerning,
                                      kFormatLetterSpacing};

// Rounded to the nearest integer (ties to even), into 32 bits as the
// processor's conversion does.
int32_t RoundToInt32(double d) { return TruncateToInt32(std::nearbyint(d)); }

// The alignment named by a text (any ASCII case); -1 for other texts.
int32_t AlignFromText(PlayerCore& player, ScriptValue v) {
  // The converted text belongs to this function and is freed on the way out, whether or not it
  // matched.
  char* text = ValueToCString(player, v);
  int32_t align = -1;
  if (text != nullptr) {
    if (StrCompareNoCase(text, "left") == 0) align = kTextAlignLeft;
    else if (StrCompareNoCase(text, "center") == 0) align = kTextAlignCenter;
    else if (StrCompareNoCase(text, "right") == 0) align = kTextAlignRight;
    else if (StrCompareNoCase(text, "justify") == 0) align = kTextAlignJustify;
  }
  MemFree(text);
  return align;
}

// The inverse of AlignFromText; a value outside the four alignments gives null, and the reader
// then leaves the result alone.
const char* AlignName(int32_t align) {
  switch (align) {
    case kTextAlignLeft:
      return "left";
    case kTextAlignRight:
      return "right";
    case kTextAlignCenter:
      return "center";
    case kTextAlignJustify:
      return "justify";
    default:
      return nullptr;
  }
}

void SetStringResult(NativeCall* call, ScriptString* s) {
  // A property that is marked as set but holds no string object reads as the player's empty
  // string, which keeps it distinct from the null of an unset property.
  if (s == nullptr) s = call->player->emptyString();
  call->result.SetString(s);
}

void Construct(NativeCall* call, ScriptObject* self) {
  Player& player = *call->player;
  // The accessors and the class code go on first, so the object has them even if the native cannot
  // be made; property calls then find no native and do nothing.
  InstallTextFormatAccessors(player, self);
  TextFormatNative* n = TextFormatNative::New(player);
  if (n == nullptr) return;
  const int count = call->argc < kConstructorArguments ? call->argc : kConstructorArguments;
  for (int i = 0; i < count; ++i) {
    ScriptValue v = call->argv[i];
    // A skipped argument leaves its property unset: with (null, 12) the font reads as null and the
    // size as 12.
    if (v.IsNull() || v.IsUndefined()) continue;
    // Stays 0 when a case stores nothing, so the OR after the switch marks nothing as present.
    uint32_t bit = 0;
    switch (i) {
      case 0:
        n->SetFont(ValueToScriptString(player, v));
        bit = kFormatFont;
        break;
      case 1:
        n->size = ValueToInt32(player, v);
        bit = kFormatSize;
        break;
      case 2:
        // Going through a signed integer and then to unsigned keeps all 32 bits: -1 is stored as
        // 4294967295 and reads back as that positive number.
        n->color = static_cast<uint32_t>(ValueToInt32(player, v));
        bit = kFormatColor;
        break;
      case 3:
        n->bold = ToBoolean(player, v);
        bit = kFormatBold;
        break;
      case 4:
        n->italic = ToBoolean(player, v);
        bit = kFormatItalic;
        break;
      case 5:
        n->underline = ToBoolean(player, v);
        bit = kFormatUnderline;
        break;
      case 6:
        n->SetUrl(ValueToScriptString(player, v));
        bit = kFormatUrl;
        break;
      case 7:
        n->SetTarget(ValueToScriptString(player, v));
        bit = kFormatTarget;
        break;
      case 8:
        // An unknown name leaves both the default alignment and its bit untouched.
        if (int32_t align = AlignFromText(player, v); align >= 0) {
          n->align = align;
          bit = kFormatAlign;
        }
        break;
      case 9:
        // The constructor stores plain integers, without the clamping and rounding that
        // PixelArgument applies to later writes: -5 stays -5 here, but a write to leftMargin turns
        // it into 0.
        n->leftMargin = ValueToInt32(player, v);
        bit = kFormatLeftMargin;
        break;
      case 10:
        n->rightMargin = ValueToInt32(player, v);
        bit = kFormatRightMargin;
        break;
      case 11:
        n->indent = ValueToInt32(player, v);
        bit = kFormatIndent;
        break;
      case 12:
        n->leading = ValueToInt32(player, v);
        bit = kFormatLeading;
        break;
      case 13:
        // Stored in every version, although the letterSpacing accessor is installed from version 8
        // on. The fraction is kept.
        n->letterSpacing = ValueToNumber(player, v);
        bit = kFormatLetterSpacing;
        break;
      case 14:
        n->kerning = ToBoolean(player, v);
        bit = kFormatKerning;
        break;
      default:
        break;
    }
    n->present |= bit;
  }
  // The native is handed over after all arguments are in, so a conversion above does not meet a
  // half-filled format through this object.
  AttachTextFormatNative(self, n);
}

void ReadProperty(NativeCall* call, TextFormatNative* n, int property) {
  Player& player = *call->player;
  // Display is answered before the presence test because its table entry is 0; it therefore always
  // reads as a name, with block as the fallback.
  if (property == kDisplay) {
    const char* name = n->display == kDisplayInline ? "inline" : n->display == kDisplayNone ? "none" : "block";
    call->result.SetStringCopy(player, name, 8);
    return;
  }
  // Null tells script that the property is not set, which differs from a set value of 0 or false.
  if (!n->Has(kPropertyBits[property])) {
    call->result = ScriptValue::Null();
    return;
  }
  switch (property) {
    case kFont:
      return SetStringResult(call, n->font);
    case kUrl:
      return SetStringResult(call, n->url);
    case kTarget:
      return SetStringResult(call, n->target);
    case kSize:
      return call->result.SetNumber(player, n->size);
    case kColor:
      // The colour is unsigned, so values with the top bit set read as positive numbers.
      return call->result.SetNumber(player, static_cast<double>(n->color));
    case kBold:
      return call->result.SetBool(n->bold != 0);
    case kItalic:
      return call->result.SetBool(n->italic != 0);
    case kUnderline:
      return call->result.SetBool(n->underline != 0);
    case kBullet:
      return call->result.SetBool(n->bullet != 0);
    case kKerning:
      return call->result.SetBool(n->kerning != 0);
    case kAlign:
      if (const char* name = AlignName(n->align)) call->result.SetStringCopy(player, name, 8);
      return;
    case kLeftMargin:
      return call->result.SetNumber(player, n->leftMargin);
    case kRightMargin:
      return call->result.SetNumber(player, n->rightMargin);
    case kIndent:
      return call->result.SetNumber(player, n->indent);
    case kLeading:
      return call->result.SetNumber(player, n->leading);
    case kBlockIndent:
      return call->result.SetNumber(player, n->blockIndent);
    case kLetterSpacing:
      return call->result.SetNumber(player, n->letterSpacing);
    // Each read builds a new array from the stored numbers. Changing that array in script leaves
    // the format alone until the array is assigned back to tabStops.
    case kTabStops: {
      ScriptObject* a = NewArrayObject(player, static_cast<uint32_t>(n->tabStopCount));
      if (a == nullptr) return;
      ScriptValue array;
      array.SetObject(player, a);
      for (int32_t i = 0; i < n->tabStopCount; ++i) {
        ScriptValue stop;
        stop.SetNumber(player, n->tabStops[i]);
        a->AppendElement(player, stop, 0);
      }
      call->result = array;
      return;
    }
    default:
      return;
  }
}

// A number written to a pixel property: an integer below version 8, else
// the number rounded; negative values become 0 unless keepNegative (from 8).
int32_t PixelArgument(Player& player, ScriptValue v, bool keepNegative) {
  // Old versions ignore keepNegative: an indent of -5 becomes 0 below version 8 and stays -5 from
  // version 8 on.
  if (player.GetCurrentVersion() < 8) {
    int32_t n = ValueToInt32(player, v);
    return n < 0 ? 0 : n;
  }
  const double d = ValueToNumber(player, v);
  if (!keepNegative && d < 0) return 0;
  // Rounds to nearest with ties to even, so 13.7 gives 14, while 12.5 gives 12.
  return RoundToInt32(d);
}

void WriteTabStops(NativeCall* call, TextFormatNative* n, ScriptValue v) {
  Player& player = *call->player;
  ScriptObject* list = ToObject(player, v);
  if (list == nullptr) return;
  const int32_t count = list->GetLength(player);
  // An empty list, or an object without a positive length, removes the stops instead of allocating
  // a buffer of size zero.
  if (count <= 0) {
    n->ClearTabStops();
    return;
  }
  // Elements are read one by one; a list longer than memory allows keeps
  // the old stops.
  auto* stops = static_cast<int32_t*>(MemAlloc(sizeof(int32_t) * size_t(count)));
  if (stops == nullptr) return;
  const bool rounded = player.GetCurrentVersion() >= 8;
  for (int32_t i = 0; i < count; ++i) {
    // Starts from undefined for every index, so a gap in the list cannot pick up the value of the
    // element before it.
    ScriptValue element = ScriptValue::Undefined();
    list->GetElement(player, i, &element);
    stops[i] = rounded ? RoundToInt32(ValueToNumber(player, element)) : ValueToInt32(player, element);
  }
  // The bit goes on after the native has accepted the stops. The buffer is temporary and freed in
  // either case, so SetTabStops must take a copy.
  if (n->SetTabStops(stops, count)) n->present |= kFormatTabStops;
  MemFree(stops);
}

void WriteProperty(NativeCall* call, TextFormatNative* n, int property) {
  if (call->argc < 1) return;
  Player& player = *call->player;
  ScriptValue v = call->argv[0];
  // Display has no bit to clear, so it is handled before the null test below. The match is
  // case-sensitive, and any other text means block.
  if (property == kDisplay) {
    char* text = ValueToCString(player, v);
    n->display = text == nullptr                  ? kDisplayBlock
                 : std::strcmp(text, "inline") == 0 ? kDisplayInline
                 : std::strcmp(text, "none") == 0   ? kDisplayNone
                                                    : kDisplayBlock;
    MemFree(text);
    return;
  }
  if (property == kAlign) {
    // Null leaves the alignment as it is, while for the properties further down it clears the
    // value.
    if (v.IsNull() || v.IsUndefined()) return;
    if (int32_t align = AlignFromText(player, v); align >= 0) {
      n->align = align;
      n->present |= kFormatAlign;
    }
    return;
  }
  const uint32_t bit = kPropertyBits[property];
  // Unsetting drops the bit and keeps the stored value, which readers no longer reach because they
  // test the bit first.
  if (v.IsNull() || v.IsUndefined()) {
    n->present &= ~bit;
    return;
  }
  const bool v8 = player.GetCurrentVersion() >= 8;
  switch (property) {
    case kFont:
      n->SetFont(ValueToScriptString(player, v));
      break;
    case kUrl:
      n->SetUrl(ValueToScriptString(player, v));
      break;
    case kTarget:
      n->SetTarget(ValueToScriptString(player, v));
      break;
    case kSize:
      // From version 8 on a size of 10.6 is stored as 11; earlier versions take the plain integer
      // conversion.
      n->size = v8 ? RoundToInt32(ValueToNumber(player, v)) : ValueToInt32(player, v);
      break;
    case kColor:
      n->color = static_cast<uint32_t>(ValueToInt32(player, v));
      break;
    case kBold:
      n->bold = ToBoolean(player, v);
      break;
    case kItalic:
      n->italic = ToBoolean(player, v);
      break;
    case kUnderline:
      n->underline = ToBoolean(player, v);
      break;
    case kBullet:
      n->bullet = ToBoolean(player, v);
      break;
    case kKerning:
      n->kerning = ToBoolean(player, v);
      break;
    case kLeftMargin:
      n->leftMargin = PixelArgument(player, v, false);
      break;
    case kRightMargin:
      n->rightMargin = PixelArgument(player, v, false);
      break;
    case kIndent:
      // Indent, leading and block indent may be negative from version 8 on; the two margins are
      // clamped to 0 in every version.
      n->indent = PixelArgument(player, v, true);
      break;
    case kLeading:
      n->leading = PixelArgument(player, v, true);
      break;
    case kBlockIndent:
      n->blockIndent = PixelArgument(player, v, true);
      break;
    case kLetterSpacing:
      n->letterSpacing = ValueToNumber(player, v);
      break;
    case kTabStops:
      // Returns instead of breaking, because WriteTabStops sets the bit itself and a refused list
      // must not be marked as present.
      WriteTabStops(call, n, v);
      return;
    default:
      return;
  }
  n->present |= bit;
}

}  // namespace

void InstallTextFormatAccessors(PlayerCore& player, ScriptObject* object) {
  if (object == nullptr) return;
  object->setClassCode(kClassTextFormat);
  // 19 properties from version 8 on, 17 before.
  const int count = player.GetCurrentVersion() >= 8 ? kPropertyCount : kPropertyCount - kVersion8Properties;
  for (int i = 0; i < count; ++i) {
    // Entry i gets reader 2i+1 and writer 2i+2: font has 1 and 2, letterSpacing has 37 and 38. The
    // dispatcher relies on this numbering.
    object->AddNativeAccessor(player, player.InternNarrow(kPropertyNames[i], 8), &TextFormatNatives,
                              uintptr_t(2 * i + 1), uintptr_t(2 * i + 2), 0);
  }
  DefineNativeFunction(player, object, "getTextExtent", &TextFormatNatives, kGetTextExtent);
}

// Ownership of the native moves to the new object on true. On false it stays with the caller,
// which has to delete it, and out is not written.
bool NewTextFormatValue(Player& player, TextFormatNative* native, ScriptValue* out) {
  if (native == nullptr) return false;
  ScriptObject* object = NewScriptObject(player, 8);
  if (object == nullptr) return false;
  ScriptValue value;
  value.SetObject(player, object);
  player.SetObjectClassByName(object, "TextFormat", false);
  InstallTextFormatAccessors(player, object);
  // Follows the last failure exit, so the native is never attached when false is returned.
  AttachTextFormatNative(object, native);
  *out = value;
  return true;
}

void TextFormatNatives(NativeCall* call) {
  Player& player = *call->player;
  ScriptObject* self = ToObject(player, call->thisValue);
  if (self == nullptr) return;
  const int32_t method = call->methodIndex;
  // Method 0 is the constructor and acts when called through new; a plain function call does
  // nothing.
  if (method == 0) {
    if (call->isConstruct) Construct(call, self);
    return;
  }
  TextFormatNative* n = TextFormatNativeOf(self);
  // An object without an attached native ignores every property and the measurement, so the
  // handlers below can rely on a valid format.
  if (n == nullptr) return;
  if (method == kGetTextExtent) {
    MeasureTextExtent(call, *n);
    return;
  }
  // Keeps the property within the tables; numbers between the last writer and getTextExtent are
  // dropped here.
  if (method < 1 || method > 2 * kPropertyCount) return;
  // Both methods of a pair give the same property: 3 and 4 both yield 2, the size. The odd one
  // reads and the even one writes.
  const int property = (method + 1) / 2;
  if (method % 2 == 1) {
    ReadProperty(call, n, property);
  } else {
    WriteProperty(call, n, property);
  }
}

}  // namespace vxm
