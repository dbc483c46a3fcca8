// The runtime's front ends that turn texts, strings and numbers into names.
#include <charconv>
#include <cmath>
#include <cstring>

#include "core/script/script_runtime.h"
#include "core/script/script_string.h"
#include "core/base/number_text.h"
#include "core/base/utf8.h"
#include "core/base/code_pages.h"
#include "core/memory/mem_alloc.h"

namespace vxm {

// Turns texts, strings and numbers into names, adding a string to the name table only when the
// lookup finds none. Narrow text and numbers end up in InternWide; InternStringValue does the same
// lookup for a string that already exists. Both finish in AddName, which must receive the slot
// found for that text, and which records the integer value that element names rely on. InternIndex
// keeps a cache in front for small indices. Failure gives undefined, so callers have to check for
// a name.
ScriptValue ScriptRuntime::AddName(ScriptString* s, uint32_t slot) {
  names_.Insert(s, slot);
  int32_t n = 0;
  // Strict decimal reading: whitespace, sign, digits, nothing after; wraps.
  if (ParseIntRadixWide(s->Chars(), &n, 10, true) != 0) s->SetIntValue(n);
  s->MakeFoldedTwin(*this);
  return ScriptValue::Name(s);
}

ScriptValue ScriptRuntime::InternWide(const uint16_t* units) {
  if (units == nullptr || units[0] == 0) return emptyName();
  bool codePageRules = currentVersion_ < 6;
  uint32_t slot = names_.FindSlot(units, NameTable::Hash(units), codePageRules);
  if (ScriptString* existing = names_.StringAt(slot)) return ScriptValue::Name(existing);
  uint32_t n = 0;
  while (units[n] != 0) {
    if (++n > kMaxStringUnits) return ScriptValue::Undefined();
  }
  // The slot stays valid across this allocation: a sweep only adds tombstones.
  ScriptString* s = ScriptString::Make(gc_, units, n, codePageRules);
  if (s == nullptr) return ScriptValue::Undefined();
  return AddName(s, slot);
}

ScriptValue ScriptRuntime::InternStringValue(ScriptString* s) {
  if (s == nullptr) return ScriptValue::Undefined();
  const uint16_t* units = s->Chars();
  if (units == nullptr) return ScriptValue::Undefined();
  if (units[0] == 0 && s->length() == 0) return emptyName();
  uint32_t slot = names_.FindSlot(units, NameTable::Hash(units), currentVersion_ < 6);
  if (ScriptString* existing = names_.StringAt(slot)) return ScriptValue::Name(existing);
  // The given string itself becomes the name; no copy is made.
  return AddName(s, slot);
}

ScriptValue ScriptRuntime::InternNarrow(const char* text, int version) {
  if (text == nullptr || text[0] == 0) return emptyName();
  size_t bytes = std::strlen(text);
  if (bytes > kMaxStringUnits) return ScriptValue::Undefined();
  uint16_t stackBuffer[256];
  uint16_t* buffer = stackBuffer;
  // The stack buffer takes up to 255 bytes plus the ending 0. Neither decoding yields more units
  // than there are bytes, so the same bound fits the heap buffer.
  if (bytes >= 256) {
    buffer = static_cast<uint16_t*>(MemAlloc(2 * bytes + 2));
    if (buffer == nullptr) return ScriptValue::Undefined();
  }
  const auto* b = reinterpret_cast<const uint8_t*>(text);
  size_t n = 0;
  if (version < 6) {
    for (size_t i = 0; i < bytes; ++i) {
      if (IsDbcsLeadByte(b[i])) {
        // A lead byte at the very end has no partner and is dropped. Otherwise a pair forms one
        // unit: lead byte 0x82 with 0xA0 gives 0x82A0.
        if (i + 1 == bytes) break;
        buffer[n++] = static_cast<uint16_t>(b[i] * 256 + b[i + 1]);
        ++i;
      } else {
        buffer[n++] = b[i];
      }
    }
  } else {
    n = DecodeUtf8ToWide(b, bytes, buffer, bytes);
  }
  buffer[n] = 0;  // a decoded 0 unit ends the text as well
  ScriptValue name = InternWide(buffer);
  if (buffer != stackBuffer) MemFree(buffer);
  return name;
}

ScriptValue ScriptRuntime::InternNumber(double d) {
  if (std::isnan(d) && targetVersion_ == 7) d = 0;
  char* text = NumberToString(d);
  if (text == nullptr) return ScriptValue::Undefined();
  // The fixed version 8 selects the UTF-8 branch, whatever version is running.
  ScriptValue name = InternNarrow(text, 8);
  MemFree(text);
  return name;
}

ScriptValue ScriptRuntime::InternDecimal(int32_t n) {
  // Digits and a sign are ASCII: their units are their bytes, as decoding
  // the narrow text would give them.
  char text[16];
  // The longest text, "-2147483648", has 11 characters, so both 16-element arrays have room to
  // spare.
  const char* end = std::to_chars(text, text + sizeof(text) - 1, n).ptr;
  uint16_t units[16];
  size_t count = static_cast<size_t>(end - text);
  for (size_t i = 0; i < count; ++i) units[i] = static_cast<uint8_t>(text[i]);
  units[count] = 0;
  return InternWide(units);
}

ScriptValue ScriptRuntime::InternIndex(int32_t index) {
  if (index < 0) return InternDecimal(index);
  uint32_t i = static_cast<uint32_t>(index);
  if (i >= indexCacheSize_) {
    // The cache grows by a quarter, and only if that covers the index: from 1000 entries, index
    // 1100 grows it to 1250, while 1300 is interned uncached.
    uint32_t newSize = indexCacheSize_ * 5 / 4;
    if (i >= newSize || i >= 1000000) return InternDecimal(index);
    auto* grown = static_cast<ScriptString**>(MemAlloc(newSize * sizeof(ScriptString*)));
    if (grown == nullptr) return InternDecimal(index);
    std::memcpy(grown, indexNames_, indexCacheSize_ * sizeof(ScriptString*));
    // Null marks an index whose name is not cached yet, so the new part must be cleared.
    std::memset(grown + indexCacheSize_, 0, (newSize - indexCacheSize_) * sizeof(ScriptString*));
    MemFree(indexNames_);
    indexNames_ = grown;
    indexCacheSize_ = newSize;
  }
  if (indexNames_[i] != nullptr) return ScriptValue::Name(indexNames_[i]);
  ScriptValue name = InternDecimal(index);
  // A failed interning is not cached, so a later call tries again.
  if (name.IsName()) indexNames_[i] = name.String();
  return name;
}

}  // namespace vxm
