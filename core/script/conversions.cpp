/*
 * Converts script values between types and compares them, with results that depend on the
 * runtime's version and case switches. Conversions generally look through cells first, then branch
 * on the type code; objects are reduced by calling their valueOf or toString method, which can run
 * script. ValueToInt32 builds on ToNumber, which uses ToPrimitive for objects, and the comparisons
 * build on both. Text results are heap copies that the receiver must free. ConstructWrapper stores
 * a primitive's word in a wrapper object, and WrappedValue reads it back.
 */
#include "core/script/conversions.h"

#include <cmath>
#include <cstring>

#include "core/base/cstring_utils.h"
#include "core/base/double_helpers.h"
#include "core/base/float_to_int.h"
#include "core/memory/mem_alloc.h"
#include "core/script/member_lookup.h"
#include "core/base/number_text.h"
#include "core/script/script_object.h"
#include "core/script/script_runtime.h"
#include "core/script/script_string.h"

namespace vxm {

namespace {

double NaN() { return std::numeric_limits<double>::quiet_NaN(); }

bool IsWrapperClass(uint8_t code) {
  return code == kClassNumber || code == kClassBoolean || code == kClassString;
}

// Reads text by the rules below version 6; false when it is unreadable.
bool ReadDecimal(const char* text, bool lenient, double* out) {
  return ParseNumber(text, out, !lenient) != 0;
}

// A leading zero is required and the digits must all be 0 to 7. "012" is octal and gives 10, "0"
// alone also qualifies, and "08" falls through to decimal.
bool IsOctalText(const char* p) {
  if (*p != '0') return false;
  for (; *p != 0; ++p) {
    if (*p < '0' || *p > '7') return false;
  }
  return true;
}

// The number of a text by the version-6 rules: hexadecimal and octal forms
// first, then decimal text.
double ReadNumberText(const char* text, bool lenient, double fallback) {
  // For "-0x10" the sign is skipped, the prefix selects radix 16, the digits give 16 and the
  // negation gives -16.
  const char* p = text;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  int radix = 0;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    radix = 16;
    p += 2;
  } else if (IsOctalText(p)) {
    radix = 8;
  }
  if (radix != 0) {
    int32_t n = 0;
    // Unreadable digits after a hexadecimal prefix give NaN even in lenient mode; the fallback
    // applies to decimal text.
    if (ParseIntRadix(p, &n, radix, true) == 0) return NaN();
    uint32_t bits = static_cast<uint32_t>(n);
    // Negating as unsigned avoids signed overflow for the lowest 32-bit value.
    if (negative) bits = 0u - bits;
    return static_cast<int32_t>(bits);
  }
  double d = 0;
  // Decimal reading starts again from the whole text, sign included, not from p.
  return ReadDecimal(text, lenient, &d) ? d : fallback;
}

// A missing member, a member that is no object, a set abort flag and a failed call all give
// undefined, so callers cannot tell them from a method that returned undefined.
ScriptValue CallMethod(ScriptRuntime& rt, ScriptObject* object, const char* name) {
  ScriptValue method = ScriptValue::Undefined();
  if (GetMemberByCName(rt, object, name, &method, 0, nullptr) == 0) return ScriptValue::Undefined();
  ScriptObject* function = method.IsObject() ? method.Object() : nullptr;
  ScriptValue result = ScriptValue::Undefined();
  if (function == nullptr || rt.abortFlag ||
      !rt.CallFunction(function, object, nullptr, 0, &result)) {
    return ScriptValue::Undefined();
  }
  return result.LookThrough();
}

// A heap copy rather than a literal, because the receiver frees the text.
char* EmptyText() { return StrDup(""); }

char* StringValueText(ScriptRuntime& rt, ScriptValue v) {
  char* text = v.GetStringCopy(rt);
  return text != nullptr ? text : EmptyText();
}

// Folds int with double and string with name, so that comparisons treat two storage forms of one
// script type alike.
int NumberGroup(uint32_t type) {
  switch (type) {
    case kTypeInt:
    case kTypeDouble:
      return kTypeInt;
    case kTypeString:
    case kTypeName:
      return kTypeString;
    default:
      return static_cast<int>(type);
  }
}

}  // namespace

ScriptValue WrappedValue(const ScriptObject* object) {
  if (object == nullptr || !IsWrapperClass(object->classCode())) return ScriptValue::Undefined();
  uintptr_t word = object->rare().nativeData;
  // A zero word counts as a stored value for Number objects; for Boolean and String objects it
  // means that nothing is wrapped.
  return word == 0 && object->classCode() != kClassNumber ? ScriptValue::Undefined()
                                                          : ScriptValue::FromWord(word);
}

bool ToBoolean(ScriptRuntime& rt, ScriptValue v) {
  v = v.LookThrough();
  switch (v.TypeCode()) {
    case kTypeInt:
      return v.IntValue() != 0;
    case kTypeDouble: {
      double d = v.DoubleValue();
      return d != 0 && !std::isnan(d);
    }
    case kTypeClipRef:
    case kTypeObject:
      return true;
    case kTypeString:
    case kTypeName:
      // The text "0" shows the difference: with case sensitivity it is true because it is not
      // empty, without it false because its number is 0.
      if (rt.caseSensitive()) return v.String()->length() != 0;
      {
        double d = ToNumber(rt, v, false);
        return d != 0 && !std::isnan(d);
      }
    case kTypeBool:
      return v.BoolValue();
    default:
      return false;
  }
}

double ToNumber(ScriptRuntime& rt, ScriptValue v, bool convert) {
  v = v.LookThrough();
  // Leniency changes what unreadable input yields: 0 in old-movie mode, otherwise NaN. Setting
  // convert switches it off.
  bool lenient = rt.oldMovieMode && !convert;
  double fallback = lenient ? 0.0 : NaN();
  switch (v.TypeCode()) {
    case kTypeInt:
      return v.IntValue();
    case kTypeDouble:
      return v.DoubleValue();
    case kTypeUndefined:
    case kTypeNull:
      if (convert) return fallback;
      return rt.caseSensitive() ? fallback : 0.0;
    case kTypeString:
    case kTypeName: {
      char* text = v.GetStringCopy(rt);
      const char* t = text != nullptr ? text : "";
      double d = 0;
      // A running version of 0 takes the version-6 rules, so hexadecimal and octal forms are
      // skipped just for versions 1 to 5.
      if (rt.runningVersion != 0 && rt.runningVersion < 6) {
        if (!ReadDecimal(t, lenient, &d)) d = fallback;
      } else {
        d = ReadNumberText(t, lenient, fallback);
      }
      MemFree(text);
      return d;
    }
    case kTypeObject: {
      ScriptValue primitive;
      if (ToPrimitive(rt, v, &primitive, kHintNumber) == 0) return fallback;
      if (primitive.IsNumber()) return primitive.NumberValue();
      // The recursion goes one level deep, since ToPrimitive has just ruled out an object. The
      // convert flag is not passed on, so an undefined result follows the ordinary rules.
      return ToNumber(rt, primitive, false);
    }
    case kTypeBool:
      return v.BoolValue() ? 1.0 : 0.0;
    default:
      return fallback;
  }
}

// 4294967298.5 is truncated and reduced to 2; 3000000000 becomes -1294967296; -1 has magnitude 1,
// negated to all one bits, which is -1 again. Reducing the magnitude first matters because casting
// an out-of-range double to an integer is undefined.
int32_t ToInt32(double d) {
  if (!std::isfinite(d)) return 0;
  double t = std::trunc(d);
  double m = std::fmod(std::fabs(t), 4294967296.0);
  uint32_t bits = static_cast<uint32_t>(m);
  if (t < 0) bits = 0u - bits;
  return static_cast<int32_t>(bits);
}

int32_t ValueToInt32(ScriptRuntime& rt, ScriptValue v) {
  if (v.IsInt()) return v.IntValue();
  return ToInt32(ToNumber(rt, v, false));
}

char* ValueToCString(ScriptRuntime& rt, ScriptValue v) {
  v = v.LookThrough();
  switch (v.TypeCode()) {
    case kTypeInt:
      return FormatIntRadix(v.IntValue(), 10);
    case kTypeDouble:
      return NumberToString(v.DoubleValue());
    case kTypeUndefined:
      return StrDup(rt.caseSensitive() ? "undefined" : "");
    case kTypeNull:
      return StrDup("null");
    case kTypeBool:
      if (rt.oldMovieMode) return StrDup(v.BoolValue() ? "1" : "0");
      return StrDup(v.BoolValue() ? "true" : "false");
    case kTypeClipRef: {
      char* path = rt.ClipRefTargetPath(v);
      return path != nullptr ? path : EmptyText();
    }
    case kTypeString:
    case kTypeName:
      return StringValueText(rt, v);
    case kTypeObject: {
      ScriptObject* object = v.Object();
      // A String object gives its wrapped text directly, so its toString method is called only
      // when no text is wrapped.
      if (object->classCode() == kClassString) {
        ScriptValue wrapped = WrappedValue(object);
        if (wrapped.IsStringOrName()) return StringValueText(rt, wrapped);
      }
      ScriptValue result = CallMethod(rt, object, "toString");
      if (result.IsStringOrName()) return StringValueText(rt, result);
      // Reached when toString is missing, fails or returns something other than text.
      return StrDup(object->IsFunction() ? "[type Function]" : "[type Object]");
    }
    default:
      return EmptyText();
  }
}

ScriptString* ValueToScriptString(ScriptRuntime& rt, ScriptValue v) {
  v = v.LookThrough();
  ScriptString* ready = nullptr;
  // Small non-negative integers can reuse the cached index name instead of formatting and
  // allocating new text.
  if (v.IsInt() && v.IntValue() >= 0 && static_cast<uint32_t>(v.IntValue()) < rt.indexCacheSize()) {
    ScriptValue name = rt.InternIndex(v.IntValue());
    if (name.IsStringOrName()) ready = name.String();
  } else if (v.IsStringOrName()) {
    ready = v.String();
  } else if (v.IsObject() && v.Object()->classCode() == kClassString) {
    ScriptValue wrapped = WrappedValue(v.Object());
    if (wrapped.IsStringOrName()) ready = wrapped.String();
  }
  bool unicodeRules = rt.currentVersion() >= 6;
  // An existing string is reused when its code-page flag fits the current version: set below 6,
  // clear from 6 on. Otherwise the text is converted to narrow form and built again under the
  // current rules.
  if (ready != nullptr && ready->length() != 0 && ready->codePage() != unicodeRules) return ready;
  char* text = ValueToCString(rt, v);
  ScriptString* s = nullptr;
  if (text != nullptr && text[0] != 0) s = NewStringFromNarrow(rt, text, rt.currentVersion());
  MemFree(text);
  return s != nullptr ? s : rt.emptyString();
}

// A Date with the default hint goes through toString, other objects through valueOf. A missing or
// failing method leaves undefined in *out and still returns 1; the result is 0 only when the
// method returned an object.
int ToPrimitive(ScriptRuntime& rt, ScriptValue v, ScriptValue* out, int hint) {
  v = v.LookThrough();
  if (!v.IsObject()) {
    *out = v;
    return 1;
  }
  ScriptObject* object = v.Object();
  const char* method = "valueOf";
  if (hint == kHintString || (hint == kHintDefault && object->classCode() == kClassDate)) {
    method = "toString";
  }
  *out = CallMethod(rt, object, method);
  return out->IsObject() ? 0 : 1;
}

int WrapPrimitive(ScriptRuntime& rt, ScriptValue v, ScriptValue* out) {
  ScriptValue plain = v.LookThrough();
  uint8_t classCode = 0;
  switch (plain.TypeCode()) {
    case kTypeInt:
    case kTypeDouble:
      classCode = kClassNumber;
      break;
    case kTypeString:
    case kTypeName:
      classCode = kClassString;
      break;
    case kTypeBool:
      classCode = kClassBoolean;
      break;
    case kTypeClipRef:
    case kTypeObject:
      *out = plain;
      return 1;
    default:
      *out = plain;
      return 0;
  }
  ScriptValue wrapped = ScriptValue::Undefined();
  if (!rt.ConstructWrapper(plain, classCode, &wrapped) || !wrapped.IsObject()) {
    *out = ScriptValue::Undefined();
    return 0;
  }
  // The original v is tested because looking through the cell loses the variable name, which the
  // wrapper takes over here.
  if (v.IsCell()) wrapped.Object()->SetVariableName(v.GetCellName());
  *out = wrapped;
  return 1;
}

bool ScriptRuntime::ConstructWrapper(ScriptValue plain, uint8_t classCode, ScriptValue* out) {
  ScriptObject* wrapper = NewScriptObject(*this, 4);
  if (wrapper == nullptr) return false;
  wrapper->setClassCode(classCode);
  // The primitive's raw word is kept, which WrappedValue later turns back into a value. Without a
  // prototype for the class the wrapper is still returned.
  wrapper->SetNativeData(plain.word);
  if (ScriptObject* prototype = WrapperPrototype(classCode)) {
    wrapper->SetProto(*this, ScriptValue::Tagged(prototype, kTagObject), 0);
  }
  *out = ScriptValue::Tagged(wrapper, kTagObject);
  return true;
}

ScriptObject* ToObject(ScriptRuntime& rt, ScriptValue v) {
  ScriptValue plain = v.LookThrough();
  switch (plain.TypeCode()) {
    case kTypeObject:
      return plain.Object();
    case kTypeClipRef:
      return rt.ClipRefObject(plain);
    case kTypeUndefined:
    case kTypeNull:
      return nullptr;
    default: {
      ScriptValue wrapped;
      // Passes v rather than plain, so that WrapPrimitive can still see the cell and its name.
      if (WrapPrimitive(rt, v, &wrapped) == 0 || !wrapped.IsObject()) return nullptr;
      return wrapped.Object();
    }
  }
}

ScriptValue ValueToNameSlow(ScriptRuntime& rt, ScriptValue v) {
  v = v.LookThrough();
  ScriptValue name = ScriptValue::Undefined();
  int version = rt.targetVersion();
  switch (v.TypeCode()) {
    case kTypeInt:
      name = rt.InternIndex(v.IntValue());
      break;
    case kTypeDouble:
      name = rt.InternNumber(v.DoubleValue());
      break;
    case kTypeUndefined:
      name = rt.caseSensitive() ? rt.InternNarrow("undefined", version) : rt.emptyName();
      break;
    case kTypeString:
      name = rt.InternStringValue(v.String());
      break;
    case kTypeName:
      return v;
    case kTypeNull:
      name = rt.InternNarrow("null", version);
      break;
    case kTypeBool:
      name = rt.InternNarrow(v.BoolValue() ? "true" : "false", version);
      break;
    default:
      break;
  }
  // Objects and clip references have no case above and arrive here as undefined, as do failed
  // internings. They get a second try through their text, and the empty name is the last resort.
  if (name.IsName()) return name;
  char* text = ValueToCString(rt, v);
  if (text == nullptr) return rt.emptyName();
  name = rt.InternNarrow(text, version);
  MemFree(text);
  return name.IsName() ? name : rt.emptyName();
}

ScriptValue TypeOf(ScriptRuntime& rt, ScriptValue v) {
  v = v.LookThrough();
  const char* type = "object";
  switch (v.TypeCode()) {
    case kTypeInt:
    case kTypeDouble:
      type = "number";
      break;
    case kTypeUndefined:
      type = "undefined";
      break;
    case kTypeNull:
      type = "null";
      break;
    case kTypeBool:
      type = "boolean";
      break;
    case kTypeString:
    case kTypeName:
      type = "string";
      break;
    case kTypeObject:
      type = v.Object()->IsFunction() ? "function" : "object";
      break;
    case kTypeClipRef: {
      ScriptObject* clip = rt.ClipRefObject(v);
      uint8_t code = clip != nullptr ? clip->classCode() : 0;
      // Clip references to text fields, buttons and videos report "object" although they share the
      // value type of movie clips.
      bool plainObject = code == kClassTextField || code == kClassButton || code == kClassVideo;
      type = plainObject ? "object" : "movieclip";
      break;
    }
    default:
      break;
  }
  return rt.InternNarrow(type, rt.targetVersion());
}

int LessThan(ScriptRuntime& rt, ScriptValue a, ScriptValue b) {
  a = a.LookThrough();
  b = b.LookThrough();
  if (a.IsInt() && b.IsInt()) return a.IntValue() < b.IntValue() ? 1 : 0;
  if (!(a.IsNumber() && b.IsNumber())) {
    ScriptValue pa, pb;
    // An object that yields no primitive makes the comparison false (0), not undefined (-1).
    if (ToPrimitive(rt, a, &pa, kHintNumber) == 0) return 0;
    if (ToPrimitive(rt, b, &pb, kHintNumber) == 0) return 0;
    // Text order applies only when both sides are text. For 10 and "9" the text is converted, and
    // 10 < 9 gives 0.
    if (pa.IsStringOrName() && pb.IsStringOrName()) {
      return ScriptString::Compare(pa.String(), pb.String()) < 0 ? 1 : 0;
    }
    double x = ValueToNumber(rt, pa);
    double y = ValueToNumber(rt, pb);
    if (std::isnan(x) || std::isnan(y)) return -1;
    return x < y ? 1 : 0;
  }
  double x = a.NumberValue();
  double y = b.NumberValue();
  if (std::isnan(x) || std::isnan(y)) return -1;
  return x < y ? 1 : 0;
}

namespace {

// References to the same live object are equal. Otherwise the target paths decide, so two
// references without an object still match when their paths do.
bool ClipRefsEqual(ScriptRuntime& rt, ScriptValue a, ScriptValue b) {
  ScriptObject* x = rt.ClipRefObject(a);
  if (x != nullptr && x == rt.ClipRefObject(b)) return true;
  char* pa = rt.ClipRefTargetPath(a);
  char* pb = rt.ClipRefTargetPath(b);
  bool same = pa != nullptr && pb != nullptr && std::strcmp(pa, pb) == 0;
  MemFree(pa);
  MemFree(pb);
  return same;
}

}  // namespace

bool ValuesEqual(ScriptRuntime& rt, ScriptValue a, ScriptValue b) {
  // Each round removes a boolean or an object from one side, so a few
  // rounds always settle it.
  for (int round = 0; round < 8; ++round) {
    a = a.LookThrough();
    b = b.LookThrough();
    // One word read twice is the same value, a boxed NaN too: its copies
    // share one cell (two NaNs computed apart are two cells, and unequal).
    if (a.word == b.word) return true;
    uint32_t ta = a.TypeCode();
    uint32_t tb = b.TypeCode();
    int ga = NumberGroup(ta);
    int gb = NumberGroup(tb);
    if (ga == gb) {
      switch (ga) {
        case kTypeInt:
          return a.NumberValue() == b.NumberValue();
        case kTypeUndefined:
        case kTypeNull:
          return true;
        case kTypeClipRef:
          return ClipRefsEqual(rt, a, b);
        case kTypeString:
          return ScriptString::Equals(a.String(), b.String());
        case kTypeObject:
          return a.Object() == b.Object();
        case kTypeBool:
          return a.BoolValue() == b.BoolValue();
        default:
          return false;
      }
    }
    // Undefined and null equal each other here. Against a number or text they match no conversion
    // below and end as unequal.
    bool nullishA = ta == kTypeUndefined || ta == kTypeNull;
    bool nullishB = tb == kTypeUndefined || tb == kTypeNull;
    if (nullishA && nullishB) return true;
    if ((ga == kTypeInt && gb == kTypeString) || (ga == kTypeString && gb == kTypeInt)) {
      return ValueToNumber(rt, a) == ValueToNumber(rt, b);
    }
    // A boolean becomes 1 or 0 and the next round compares again: true == "1" turns into 1 == "1",
    // then into 1 == 1.
    if (ta == kTypeBool) {
      a = ScriptValue::InlineInt(a.BoolValue() ? 1 : 0);
      continue;
    }
    if (tb == kTypeBool) {
      b = ScriptValue::InlineInt(b.BoolValue() ? 1 : 0);
      continue;
    }
    // At least one side is an object from here on. ToPrimitive passes a primitive side through
    // unchanged, so both can be converted alike.
    if (ta != kTypeObject && tb != kTypeObject) return false;
    ScriptValue pa, pb;
    if (ToPrimitive(rt, a, &pa, kHintNumber) == 0) return false;
    if (ToPrimitive(rt, b, &pb, kHintNumber) == 0) return false;
    a = pa;
    b = pb;
  }
  return false;
}

// Testing the groups first rejects pairs that ValuesEqual would convert, such as 1 and "1" or null
// and undefined. Within one group ValuesEqual converts nothing, and an int still equals a double
// of the same value.
bool StrictEquals(ScriptRuntime& rt, ScriptValue a, ScriptValue b) {
  if (NumberGroup(a.TypeCode()) != NumberGroup(b.TypeCode())) return false;
  return ValuesEqual(rt, a, b);
}

}  // namespace vxm
