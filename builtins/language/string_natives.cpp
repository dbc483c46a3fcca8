// Table 251 (String): the constructor, the prototype methods and
// String.fromCharCode. Indices and lengths count UTF-16 code units.
#include <cmath>
#include <cstdint>
#include <string>

#include "builtins/language/call_version.h"
#include "builtins/language/native_dispatchers.h"
#include "builtins/language/string_ranges.h"
#include "core/script/conversions.h"
#include "player/interpreter/global_object.h"
#include "player/interpreter/native_call.h"
#include "core/script/prop_entry.h"
#include "core/script/script_object.h"
#include "core/script/script_string.h"
#include "player/player.h"

namespace vxm {
namespace {

enum StringMethod {
  kConstructor, kValueOf, kToString, kToUpperCase, kToLowerCase, kCharAt, kCharCodeAt, kConcat,
  kIndexOf, kLastIndexOf, kSlice, kSubstring, kSplit, kSubstr, kFromCharCode,
};

bool Given(const NativeCall* call, int i) { return i < call->argc && !call->argv[i].IsUndefined(); }

void SetResultString(NativeCall* call, ScriptString* s) {
  if (s != nullptr) call->result.SetString(s);
}

void Construct(NativeCall* call) {
  Player& player = *call->player;
  ScriptString* text = call->argc >= 1 ? ValueToScriptString(player, call->argv[0]) : player.emptyString();
  if (text == nullptr) return;
  ScriptValue value;
  value.SetString(text);
  if (!call->isConstruct) {
    call->result = value;
    return;
  }
  if (!call->thisValue.IsObject()) return;
  ScriptObject* object = call->thisValue.Object();
  object->SetNativeData(value.word);
  object->setClassCode(kClassString);
  ScriptValue length;
  length.SetInt(player, static_cast<int32_t>(text->length()));
  object->PutProperty(player, player.lengthName(), length, kAttrDontEnum | kAttrDontDelete);
}

int32_t IndexArgument(NativeCall* call) {
  return call->argc >= 1 ? ValueToInt32(*call->player, call->argv[0]) : 0;
}

void Search(NativeCall* call, ScriptString* s, bool last) {
  Player& player = *call->player;
  if (call->argc == 0) return;
  ScriptString* search = ValueToScriptString(player, call->argv[0]);
  if (search == nullptr) return;
  int64_t length = search->length();
  int64_t lastStart = int64_t{s->length()} - length;
  int64_t from = Given(call, 1) ? ValueToInt32(player, call->argv[1]) : (last ? lastStart : 0);
  int64_t found = -1;
  auto matches = [&](int64_t i) {
    return s->EqualsRange(static_cast<uint32_t>(i), static_cast<uint32_t>(i + length), search, player);
  };
  if (!last) {
    for (int64_t i = from < 0 ? 0 : from; i <= lastStart && found < 0; ++i) {
      if (matches(i)) found = i;
    }
  } else {
    for (int64_t i = from > lastStart ? lastStart : from; i >= 0 && found < 0; --i) {
      if (matches(i)) found = i;
    }
  }
  call->result.SetInt(player, static_cast<int32_t>(found));
}

void Cut(NativeCall* call, ScriptString* s, int method) {
  Player& player = *call->player;
  if (call->argc == 0) return;
  int64_t n = s->length();
  int64_t a = ValueToInt32(player, call->argv[0]);
  int64_t b = Given(call, 1) ? ValueToInt32(player, call->argv[1]) : n;
  StringRange range;
  if (method == kSlice) {
    range = ClampSliceRange(a, b, n);
  } else if (method == kSubstring) {
    range = ClampSubstringRange(a, b, n);
  } else {
    if (a < 0) a = a + n < 0 ? 0 : a + n;
    range = ClampSliceRange(a, a + b, n);
  }
  SetResultString(call, ScriptString::Substring(player, s, static_cast<uint32_t>(range.start),
                                                static_cast<uint32_t>(range.end)));
}

bool Append(Player& player, ScriptObject* array, ScriptString* piece) {
  if (piece == nullptr) return false;
  ScriptValue v;
  v.SetString(piece);
  return array->AppendElement(player, v, 0) != nullptr;
}

void Split(NativeCall* call, ScriptString* s) {
  Player& player = *call->player;
  ScriptObject* array = NewArrayObject(player, 0);
  if (array == nullptr) return;
  call->result.SetObject(player, array);
  int version = ThisObjectMovieVersion(call);
  bool newRules = version == 0 || version >= 6;
  bool haveSeparator = Given(call, 0);
  ScriptString* separator = haveSeparator ? ValueToScriptString(player, call->argv[0]) : nullptr;
  if (haveSeparator && separator == nullptr) return;
  uint32_t n = s->length();
  if (newRules && n == 0) {
    if (!(haveSeparator && separator->length() == 0)) Append(player, array, player.emptyString());
    return;
  }
  if ((newRules && !haveSeparator) || (!newRules && haveSeparator && separator->length() == 0)) {
    Append(player, array, s);
    return;
  }
  if (!haveSeparator) separator = NewStringFromNarrow(player, ",", 8);
  if (separator == nullptr) return;
  bool limited = Given(call, 1);
  int32_t limit = limited ? ValueToInt32(player, call->argv[1]) : 0;
  uint32_t sepLength = separator->length();
  const uint16_t* sepUnits = separator->Chars();
  const uint16_t* units = s->Chars();
  if (sepUnits == nullptr || units == nullptr) return;
  int32_t count = 0;
  uint32_t pieceStart = 0;
  for (uint32_t i = 0; i <= n; ++i) {
    if (limited && count == limit) break;
    if (sepLength == 0) {
      if (i < n && !Append(player, array, ScriptString::Substring(player, s, i, i + 1))) return;
      if (i < n) ++count;
      continue;
    }
    bool match;
    if (i == n) match = true;
    else if (newRules) match = s->EqualsRange(i, i + sepLength, separator, player);
    else match = sepLength == 1 && units[i] == sepUnits[0];
    if (!match) continue;
    if (!Append(player, array, ScriptString::Substring(player, s, pieceStart, i))) return;
    ++count;
    if (i < n) {
      pieceStart = i + sepLength;
      i += sepLength - 1;
    }
  }
}

void FromCharCode(NativeCall* call) {
  Player& player = *call->player;
  int version = player.GetCurrentVersion();
  std::u16string units;
  std::string bytes;
  for (int i = 0; i < call->argc; ++i) {
    uint16_t code = static_cast<uint16_t>(ValueToInt32(player, call->argv[i]));
    if (code == 0) break;
    units.push_back(static_cast<char16_t>(code));
    if (code >= 256) bytes.push_back(static_cast<char>(code >> 8));
    bytes.push_back(static_cast<char>(code & 0xFF));
  }
  ScriptString* s = version < 6
      ? NewStringFromNarrow(player, bytes.c_str(), version)
      : NewStringFromWide(player, reinterpret_cast<const uint16_t*>(units.c_str()), version);
  SetResultString(call, s);
}

}  // namespace

void StringNatives(NativeCall* call) {
  Player& player = *call->player;
  int method = call->methodIndex;
  if (method == kConstructor) return Construct(call);
  if (method == kFromCharCode) return FromCharCode(call);
  if (method > kSubstr || method < 0) return;
  if (method == kToString && call->thisValue.IsObject() && call->thisValue.Object()->classCode() != kClassString) {
    return;
  }
  ScriptString* s = ValueToScriptString(player, call->thisValue);
  if (s == nullptr) return;
  switch (method) {
    case kValueOf:
    case kToString:
      return SetResultString(call, s);
    case kToUpperCase:
      return SetResultString(call, s->ToUpper(player.collector()));
    case kToLowerCase:
      return SetResultString(call, s->ToLower(player.collector()));
    case kCharAt: {
      int32_t i = IndexArgument(call);
      bool inside = i >= 0 && static_cast<uint32_t>(i) < s->length();
      return SetResultString(call, inside ? ScriptString::Substring(player, s, i, i + 1) : player.emptyString());
    }
    case kCharCodeAt: {
      int32_t i = IndexArgument(call);
      double code = s->length() == 0 && i >= 0 ? (CallMovieVersion(call) < 6 ? 0.0 : NAN) : s->CharCodeAt(i);
      call->result.SetNumber(player, code);
      return;
    }
    case kConcat: {
      ScriptString* joined = s;
      for (int i = 0; i < call->argc && joined != nullptr; ++i) {
        ScriptString* next = ValueToScriptString(player, call->argv[i]);
        joined = next != nullptr ? ScriptString::Concat(player.collector(), joined, next) : nullptr;
      }
      return SetResultString(call, joined);
    }
    case kIndexOf:
    case kLastIndexOf:
      return Search(call, s, method == kLastIndexOf);
    case kSlice:
    case kSubstring:
    case kSubstr:
      return Cut(call, s, method);
    case kSplit:
      return Split(call, s);
    default:
      return;
  }
}

}  // namespace vxm
