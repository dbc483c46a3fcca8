/*
 * Runs the text opcodes on the operand stack. DoTextAction reads the rules version, decides
 * whether double-byte characters count, and hands over to one helper per operation, which pops its
 * operands from the top down and pushes one result. From version 6 on, lengths and substrings of
 * strings and String objects work directly on the ScriptString; other values, and the remaining
 * helpers, go through a C string that the helper must release with MemFree.
 */
#include "player/actions/text_actions.h"

#include <cstring>

#include "core/bytecode/action_codes.h"
#include "core/base/code_pages.h"
#include "core/script/conversions.h"
#include "player/interpreter/popped_value.h"
#include "core/memory/mem_alloc.h"
#include "core/base/narrow_chars.h"
#include "core/script/script_object.h"
#include "core/script/script_runtime.h"
#include "core/script/script_string.h"
#include "core/base/utf8.h"

namespace vxm {

namespace {

bool IsMultiByteForm(uint8_t code) {
  return code == kOpCharCount || code == kOpCharSubstring || code == kOpCharCodeOf ||
         code == kOpCharFromCode;
}

// The string of a string value or a String object; null for anything else.
ScriptString* StringOf(ScriptValue v) {
  // For null, Length and Substring fall back to the converted text, so the number 125 has length
  // 3.
  if (v.IsStringOrName()) return v.String();
  if (v.IsObject() && v.Object()->classCode() == kClassString) {
    ScriptValue inner = WrappedValue(v.Object());
    if (inner.IsStringOrName()) return inner.String();
  }
  return nullptr;
}

// Null text, such as a failed allocation, becomes an empty string, so the opcode still leaves its
// one result.
void PushText(ScriptRuntime& rt, ValueStack& stack, const char* text, int version) {
  ScriptValue v;
  v.SetStringCopy(rt, text != nullptr ? text : "", version);
  PushResult(rt, stack, v);
}

void PushInt(ScriptRuntime& rt, ValueStack& stack, int32_t n) {
  ScriptValue v;
  v.SetInt(rt, n);
  PushResult(rt, stack, v);
}

void Length(ScriptRuntime& rt, ValueStack& stack, int version, bool multiByte) {
  PoppedValue a(stack);
  ScriptString* s = version >= 6 ? StringOf(*a) : nullptr;
  if (s != nullptr) {
    PushInt(rt, stack, static_cast<int32_t>(s->length()));
    return;
  }
  char* text = ValueToCString(rt, *a);
  PushInt(rt, stack, NarrowCharCount(text != nullptr ? text : "", version, multiByte));
  MemFree(text);
}

void Substring(ScriptRuntime& rt, ValueStack& stack, int version, bool multiByte) {
  PoppedValue a(stack);
  int32_t count = ValueToInt32(rt, *a);
  PoppedValue b(stack);
  // The script counts from 1. The subtraction is done in 64 bits because INT32_MIN - 1 would
  // overflow an int32_t.
  int64_t index = int64_t{ValueToInt32(rt, *b)} - 1;
  PoppedValue c(stack);
  ScriptString* s = version >= 6 ? StringOf(*c) : nullptr;
  if (s != nullptr) {
    int64_t length = s->length();
    if (index < 0) index = 0;
    if (index > length) index = length;
    int64_t rest = length - index;
    // A negative count means up to the end. For "hello" with start 2 and count 3, index is 1, rest
    // is 4 and n is 3, giving "ell"; start 9 is clamped to 5 and gives an empty string.
    int64_t n = (count < 0 || count > rest) ? rest : count;
    ScriptString* part = ScriptString::Substring(rt, s, static_cast<uint32_t>(index),
                                                 static_cast<uint32_t>(index + n));
    ScriptValue v;
    v.SetString(part != nullptr ? part : rt.emptyString());
    PushResult(rt, stack, v);
    return;
  }
  char* text = ValueToCString(rt, *c);
  int32_t start = index < 0 ? 0 : (index > INT32_MAX ? INT32_MAX : static_cast<int32_t>(index));
  char* part = NarrowSubstring(text, start, count, version, multiByte);
  PushText(rt, stack, part, version);
  MemFree(part);
  MemFree(text);
}

// The right-hand text is on top of the stack, so it is popped and converted first.
void Concat(ScriptRuntime& rt, ValueStack& stack, int version) {
  PoppedValue a(stack);
  char* right = ValueToCString(rt, *a);
  PoppedValue b(stack);
  char* left = ValueToCString(rt, *b);
  size_t nl = left != nullptr ? std::strlen(left) : 0;
  size_t nr = right != nullptr ? std::strlen(right) : 0;
  char* joined = static_cast<char*>(MemAlloc(nl + nr + 1));
  if (joined != nullptr) {
    // Null operands have length 0 and skip the copy, since memcpy must not be given a null pointer
    // even for zero bytes.
    if (nl != 0) std::memcpy(joined, left, nl);
    if (nr != 0) std::memcpy(joined + nl, right, nr);
    joined[nl + nr] = 0;
  }
  PushText(rt, stack, joined, version);
  MemFree(joined);
  MemFree(left);
  MemFree(right);
}

int32_t FirstCode(const char* text, int version, bool multiByte) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text);
  if (bytes[0] == 0) return 0;
  if (version >= 6) {
    uint16_t unit = 0;
    // Bytes that do not decode give U+FFFD, the Unicode replacement character.
    if (DecodeUtf8CharBounded(bytes, bytes + std::strlen(text), &unit) == 0) return 0xFFFD;
    return unit;
  }
  // The lead byte forms the high half: 0x82 0xA0 gives 130 * 256 + 160 = 33440. A lead byte at the
  // very end of the text counts as a single byte.
  if (multiByte && IsDbcsLeadByte(bytes[0]) && bytes[1] != 0) return bytes[0] * 256 + bytes[1];
  return bytes[0];
}

void CodeOf(ScriptRuntime& rt, ValueStack& stack, int version, bool multiByte) {
  PoppedValue a(stack);
  char* text = ValueToCString(rt, *a);
  PushInt(rt, stack, FirstCode(text != nullptr ? text : "", version, multiByte));
  MemFree(text);
}

void FromCode(ScriptRuntime& rt, ValueStack& stack, int version, bool multiByte) {
  PoppedValue a(stack);
  uint32_t code = static_cast<uint32_t>(ValueToInt32(rt, *a));
  // The zero fill supplies the terminator: at most three bytes are written below. Code 0 therefore
  // gives an empty string.
  uint8_t bytes[4] = {};
  if (version >= 6) {
    // Only the low 16 bits count, so 65601 gives the same character as 65.
    EncodeUtf8Char(static_cast<uint16_t>(code), bytes, bytes + 3);
  } else if (multiByte && code > 255) {
    // High byte first, the reverse of FirstCode: 33440 becomes 0x82 0xA0.
    bytes[0] = static_cast<uint8_t>(code >> 8);
    bytes[1] = static_cast<uint8_t>(code);
  } else {
    bytes[0] = static_cast<uint8_t>(code);
  }
  PushText(rt, stack, reinterpret_cast<const char*>(bytes), version);
}

}  // namespace

bool DoTextAction(ScriptRuntime& rt, ValueStack& stack, uint8_t code) {
  int version = rt.rulesVersion();
  bool multiByte = IsMultiByteForm(code) && version < 6 && GetAnsiCodePageIsMultiByte();
  switch (code) {
    case kOpTextLength:
    case kOpCharCount:
      Length(rt, stack, version, multiByte);
      return true;
    case kOpTextSubstring:
    case kOpCharSubstring:
      Substring(rt, stack, version, multiByte);
      return true;
    case kOpTextConcat:
      Concat(rt, stack, version);
      return true;
    case kOpByteOf:
    case kOpCharCodeOf:
      CodeOf(rt, stack, version, multiByte);
      return true;
    case kOpByteToText:
    case kOpCharFromCode:
      FromCode(rt, stack, version, multiByte);
      return true;
    case kOpToText: {
      PoppedValue a(stack);
      ScriptValue v;
      v.SetString(ValueToScriptString(rt, *a));
      PushResult(rt, stack, v);
      return true;
    }
    default:
      // Nothing has been popped at this point, so the stack is unchanged for an unknown code.
      return false;
  }
}

}  // namespace vxm
