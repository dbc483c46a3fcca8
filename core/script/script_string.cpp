/*
 * Builds, joins, converts and compares 16-bit strings on the collected heap. New text enters
 * through the two functions at the end, which hand their units to Make, while Concat links strings
 * and leaves the copying to the first read. Readers get the units from Chars, which may have to
 * allocate, so they check for null before using them. A code-page flag travels with the text and
 * decides how narrow copies are written and whether strings with non-ASCII units can be equal.
 * Case folding serves MakeFoldedTwin, which lets names be matched without regard to case by
 * comparing one pointer.
 */
#include "core/script/script_string.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "core/script/script_runtime.h"
#include "core/base/utf8.h"
#include "core/base/wide_string.h"
#include "core/base/code_pages.h"
#include "core/memory/mem_alloc.h"

namespace vxm {
namespace {

// Room for n units plus one more. The array comes back zeroed, so the terminator is already in
// place and callers copy only the n units. The sum is done in size_t and cannot wrap at 32 bits.
uint16_t* NewUnits(GarbageCollector* gc, uint32_t n) {
  return static_cast<uint16_t*>(GcAllocArray(gc, size_t{n} + 1, sizeof(uint16_t), kGcZero));
}

bool HasNonAscii(const uint16_t* units, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    if (units[i] > 127) return true;
  }
  return false;
}

// For text that comes without a length: the scan ends at the 0 unit, so the array must have one.
bool HasNonAsciiUntilZero(const uint16_t* units) {
  for (; *units != 0; ++units) {
    if (*units > 127) return true;
  }
  return false;
}

// Units compared as unsigned numbers until they differ or both end at a 0 unit.
int32_t CompareUnits(const uint16_t* a, const uint16_t* b) {
  for (;; ++a, ++b) {
    if (*a != *b) return static_cast<int32_t>(*a) - static_cast<int32_t>(*b);
    if (*a == 0) return 0;
  }
}

// XOR of each byte with its other case: 0x20 for A-Z and a-z, 0 elsewhere.
struct CaseTables {
  uint8_t toUpper[256];
  uint8_t toLower[256];
  constexpr CaseTables() : toUpper(), toLower() {
    for (int c = 'a'; c <= 'z'; ++c) toUpper[c] = 0x20;
    for (int c = 'A'; c <= 'Z'; ++c) toLower[c] = 0x20;
  }
};
constexpr CaseTables kCaseTables;

}  // namespace

ScriptString* ScriptString::Make(GarbageCollector* gc, const uint16_t* units, uint32_t n,
                                 bool codePage) {
  // Checked before anything is allocated. Callers see the same null as for a full heap.
  if (n > kMaxStringUnits) return nullptr;
  uint16_t* array = NewUnits(gc, n);
  if (array == nullptr) return nullptr;
  ScriptString* s = new (gc) ScriptString();
  if (s == nullptr) return nullptr;  // at the heap's ceiling; the units go with the next collection
  if (n != 0) std::memcpy(array, units, size_t{n} * sizeof(uint16_t));
  s->units_ = array;  // a fresh object needs no barrier
  s->length_ = n;
  s->codePage_ = codePage;
  return s;
}

ScriptString::~ScriptString() {
  if (utf8_ != nullptr) MemFree(utf8_);
  utf8_ = nullptr;
}

// The node keeps a as its left part and borrows the unit array of b, so appending costs one small
// object however long a is. If one side is null or empty the other is returned itself, and with
// two such sides the result is a, which may be null.
ScriptString* ScriptString::Concat(GarbageCollector* gc, ScriptString* a, ScriptString* b) {
  if (a == nullptr || a->length_ == 0) return (b == nullptr || b->length_ == 0) ? a : b;
  if (b == nullptr || b->length_ == 0) return a;
  // Written as a subtraction so that the sum cannot wrap. No string is longer than the limit, so
  // the right side never goes below zero.
  if (a->length_ > kMaxStringUnits - b->length_) return nullptr;
  // b has to be flat before its array is borrowed, since units_ of a node holds only that node's
  // own part. a may stay a chain.
  if (b->Chars() == nullptr) return nullptr;
  ScriptString* node = new (gc) ScriptString();
  if (node == nullptr) return nullptr;  // at the heap's ceiling
  node->left_ = a;
  node->units_ = b->units_;
  // The length covers the whole text, so a node's own part is its length less that of its left
  // string: "ab" and "cde" give length 5, with 3 units of its own.
  node->length_ = a->length_ + b->length_;
  node->codePage_ = a->codePage_;
  return node;
}

bool ScriptString::FindPathCharacters() {
  if (pathCharacters_ == 0) {
    const uint16_t* units = Chars();
    if (units == nullptr) return false;  // not kept: the next call tries again
    bool found = false;
    // Up to the first zero unit, as the text of the name reads.
    for (uint32_t i = 0; i < length_ && units[i] != 0 && !found; ++i) {
      found = units[i] == '/' || units[i] == ':' || units[i] == '.';
    }
    // The answer is stored only after a full look at the units, so 0 keeps meaning that nobody has
    // looked.
    pathCharacters_ = found ? 2 : 1;
  }
  return pathCharacters_ == 2;
}

// Fills one array from the back, as a node knows where its own part starts only from the length of
// its left string. For "ab" + "c" + "de" the copies are "de" at 3, "c" at 2 and "ab" at 0. Only
// this string becomes flat; the nodes it passes are left as they were.
const uint16_t* ScriptString::FlattenChars() {
  GarbageCollector* gc = GcOf(this);
  uint16_t* array = NewUnits(gc, length_);
  if (array == nullptr) return nullptr;
  // Each node holds its own units after its left part; the walk is a loop, so
  // chains of any depth flatten without recursion.
  const ScriptString* s = this;
  while (s->left_ != nullptr) {
    uint32_t offset = s->left_->length_;
    std::memcpy(array + offset, s->units_, size_t{s->length_ - offset} * sizeof(uint16_t));
    s = s->left_;
  }
  std::memcpy(array, s->units_, size_t{s->length_} * sizeof(uint16_t));
  // The string may have been on the heap for long, so this store goes through the collector,
  // unlike those into a fresh object. units_ and left_ change together, and only once the array is
  // complete: a failed allocation leaves the chain readable for a later try.
  GcStoreWord(gc, this, &units_, array);
  left_ = nullptr;
  return units_;
}

// A null result means out of memory, while an empty range gives the shared empty string, so
// callers can tell the two apart.
ScriptString* ScriptString::Substring(ScriptRuntime& rt, ScriptString* s, uint32_t start,
                                      uint32_t end) {
  if (s == nullptr) return rt.emptyString();
  uint32_t length = s->length_;
  // The end is clamped before it is compared with start, so a start at or past the end of the text
  // gives the empty string. For "hello", 3 to kStringEnd becomes 3 to 5, "lo".
  if (end == kStringEnd || end > length) end = length;
  if (length == 0 || start >= end) return rt.emptyString();
  const uint16_t* units = s->Chars();
  if (units == nullptr) return nullptr;
  return Make(rt.collector(), units + start, end - start, s->codePage_);
}

// Works in place on a private copy, which nobody else can see yet. The table handles the leading
// ASCII units, and the first unit of 128 or more hands the rest to the wide-character routine. An
// empty string is returned itself, not copied.
ScriptString* ScriptString::ToUpper(GarbageCollector* gc) {
  if (length_ == 0) return this;
  const uint16_t* units = Chars();
  if (units == nullptr) return nullptr;
  ScriptString* copy = Make(gc, units, length_, codePage_);
  if (copy == nullptr) return nullptr;
  uint16_t* out = copy->units_;
  uint32_t i = 0;
  for (; i < length_ && out[i] != 0 && out[i] < 128; ++i) out[i] ^= kCaseTables.toUpper[out[i]];
  if (i < length_ && out[i] != 0) WideStrToUpper(out + i);
  return copy;
}

// The same steps as ToUpper with the other table, so the result is again a new string even when no
// letter changes.
ScriptString* ScriptString::ToLower(GarbageCollector* gc) {
  if (length_ == 0) return this;
  const uint16_t* units = Chars();
  if (units == nullptr) return nullptr;
  ScriptString* copy = Make(gc, units, length_, codePage_);
  if (copy == nullptr) return nullptr;
  uint16_t* out = copy->units_;
  uint32_t i = 0;
  for (; i < length_ && out[i] != 0 && out[i] < 128; ++i) out[i] ^= kCaseTables.toLower[out[i]];
  if (i < length_ && out[i] != 0) WideStrToLower(out + i);
  return copy;
}

char* ScriptString::ToNarrowCopy() {
  if (length_ == 0) return nullptr;
  if (!codePage_) return ToUtf8Copy();
  const uint16_t* units = Chars();
  if (units == nullptr) return nullptr;
  // Two bytes for each unit is the worst case, reached when every unit is a double-byte character.
  char* text = static_cast<char*>(MemAlloc(size_t{length_} * 2 + 1));
  if (text == nullptr) return nullptr;
  size_t n = 0;
  for (uint32_t i = 0; i < length_; ++i) {
    uint16_t unit = units[i];
    // A double-byte character is held as lead * 256 + trail, so 0x8140 is written as the bytes
    // 0x81 and 0x40. Units up to 255 are single bytes. This undoes the packing in
    // NewStringFromNarrow.
    if (unit > 255) text[n++] = static_cast<char>(unit >> 8);
    text[n++] = static_cast<char>(unit & 0xFF);
  }
  text[n] = 0;
  return text;
}

char* ScriptString::ToUtf8Copy() {
  if (length_ == 0) return nullptr;
  // The conversion is done once and kept until the destructor frees it, which works because the
  // text never changes. Callers get their own copy and never the cached pointer.
  if (utf8_ == nullptr) {
    const uint16_t* units = Chars();
    if (units == nullptr) return nullptr;
    utf8_ = Utf16ToUtf8(units, false);
    if (utf8_ == nullptr) return nullptr;
  }
  size_t n = std::strlen(utf8_);
  char* copy = static_cast<char*>(MemAlloc(n + 1));
  if (copy != nullptr) std::memcpy(copy, utf8_, n + 1);
  return copy;
}

double ScriptString::CharCodeAt(int32_t index) {
  if (index < 0) return std::numeric_limits<double>::quiet_NaN();
  // The sign was tested above, so the cast is exact. Past the end a code-page string answers 0 and
  // other strings answer NaN.
  if (static_cast<uint32_t>(index) >= length_) {
    return codePage_ ? 0.0 : std::numeric_limits<double>::quiet_NaN();
  }
  const uint16_t* units = Chars();
  if (units == nullptr) return std::numeric_limits<double>::quiet_NaN();
  return units[index];
}

bool ScriptString::HasPrefix(const char* text) {
  const uint16_t* units = Chars();
  if (units == nullptr || text == nullptr) return true;
  for (uint32_t i = 0; i < length_ && text[i] != 0; ++i) {
    // Bytes are taken as signed values, so bytes of 128 and up never match.
    if (static_cast<int32_t>(units[i]) != static_cast<int32_t>(static_cast<int8_t>(text[i]))) {
      return false;
    }
  }
  return true;
}

// The result counts from start, not from the beginning of the string: '.' in "a.bc" is 1 from
// start 0 and 0 from start 1. The walk ends at the first 0 unit.
int32_t ScriptString::IndexOfUnit(uint16_t unit, uint32_t start) {
  const uint16_t* units = Chars();
  if (units == nullptr || start >= length_) return -1;
  for (uint32_t i = start; units[i] != 0; ++i) {
    // An occurrence in the last unit before the terminator is not reported.
    if (units[i] == unit) return units[i + 1] == 0 ? -1 : static_cast<int32_t>(i - start);
  }
  return -1;
}

// Null ranks with the empty string, so null against "" is 0, and both sort before text that has
// units. Past these checks both strings exist and have at least one unit.
int32_t ScriptString::Compare(ScriptString* a, ScriptString* b) {
  if (a == b) return 0;
  if (b == nullptr) return static_cast<int32_t>(a->length_);
  if (a == nullptr) return b->length_ == 0 ? 0 : -1;
  if (a->length_ == 0) return b->length_ == 0 ? 0 : -1;
  if (b->length_ == 0) return 1;
  const uint16_t* ua = a->Chars();
  const uint16_t* ub = b->Chars();
  if (ua == nullptr || ub == nullptr) return ua == ub ? 0 : (ua == nullptr ? -1 : 1);
  // The same unit value can mean different characters in code-page and Unicode text. Only when
  // both strings are pure ASCII do the values mean the same, and then the ordinary comparison
  // applies.
  if (a->codePage_ != b->codePage_ &&
      (HasNonAscii(ua, a->length_) || HasNonAscii(ub, b->length_))) {
    return 1;  // never equal; the answer is 1 both ways
  }
  return CompareUnits(ua, ub);
}

bool ScriptString::EqualsRange(uint32_t start, uint32_t end, ScriptString* other,
                               ScriptRuntime& rt) {
  uint32_t otherLength = other == nullptr ? 0 : other->length_;
  if (end == kStringEnd || end > length_) end = length_;
  if (length_ == 0 || start >= end) return otherLength == 0;
  // The range has at least one unit here, so a null other, counted as length 0, leaves at this
  // test and is not dereferenced below.
  if (end - start != otherLength) return false;
  // Two Unicode strings can be compared in place without building a substring. Other pairings take
  // the slower way, where Compare applies the code-page rule.
  if (!codePage_ && !other->codePage_) {
    const uint16_t* units = Chars();
    const uint16_t* otherUnits = other->Chars();
    if (units == nullptr || otherUnits == nullptr) return false;
    return std::memcmp(units + start, otherUnits, size_t{otherLength} * sizeof(uint16_t)) == 0;
  }
  return Equals(Substring(rt, this, start, end), other);
}

// Only zero and nonzero carry meaning for equality here: several mismatches answer -1 without
// looking at the order. Sharing the same array settles the match at once.
int32_t ScriptString::EqualsForIntern(const uint16_t* units, bool codePageRules) {
  const uint16_t* own = Chars();
  if (units != nullptr && units == own) return 0;
  if (units == nullptr || own == nullptr) return -1;
  if (length_ == 0) return units[0] == 0 ? 0 : -1;
  if (units[0] == 0) return -1;
  if (codePage_ != codePageRules &&
      (HasNonAscii(own, length_) || HasNonAsciiUntilZero(units))) {
    return -1;
  }
  return CompareUnits(own, units);
}

// The twin is the key for matching names without case: "Foo" and "FOO" both get the interned
// "foo", so comparing twin pointers is enough. The scan finds names that are already folded and
// spares them the copy and the lookup.
void ScriptString::MakeFoldedTwin(ScriptRuntime& rt) {
  const uint16_t* units = Chars();
  uint32_t i = 0;
  if (units != nullptr) {
    // A table entry of 0 leaves the unit unchanged, meaning it is no upper-case letter. The test
    // for 128 comes first; a unit from there on ends the scan and leaves folding to ToLower.
    while (i < length_ && units[i] < 128 && (units[i] ^ kCaseTables.toLower[units[i]]) == units[i]) {
      ++i;
    }
  }
  GarbageCollector* gc = rt.collector();
  if (units == nullptr || i == length_) {
    GcStoreWord(gc, this, &twin_, this);
    return;
  }
  ScriptString* lower = ToLower(gc);
  ScriptString* folded = lower == nullptr ? nullptr : rt.InternStringValue(lower).String();
  if (folded == nullptr) folded = this;  // out of memory: its own twin
  // The folded string is made its own twin before this one points to it, so following a twin twice
  // leads to the same string.
  GcStoreWord(gc, folded, &folded->twin_, folded);
  GcStoreWord(gc, this, &twin_, folded);
}

ScriptString* NewStringFromNarrow(ScriptRuntime& rt, const char* text, int version) {
  if (text == nullptr || text[0] == 0) return rt.emptyString();
  size_t bytes = std::strlen(text);
  if (bytes > kMaxStringUnits) return nullptr;
  // Neither decoding yields more units than there are bytes, so a buffer sized by the byte count
  // is enough. Text of up to 255 bytes stays on the stack.
  uint16_t stackBuffer[256];
  uint16_t* buffer = stackBuffer;
  if (bytes >= 256) {
    buffer = static_cast<uint16_t*>(MemAlloc(2 * bytes + 2));
    if (buffer == nullptr) return nullptr;
  }
  uint32_t n = 0;
  bool codePage = version < 6;
  const auto* b = reinterpret_cast<const uint8_t*>(text);
  if (codePage) {
    for (size_t i = 0; i < bytes; ++i) {
      if (IsDbcsLeadByte(b[i])) {
        if (i + 1 == bytes) break;  // a lead byte at the end is dropped
        // The pair becomes one unit, lead byte high: 0x81 and 0x40 give 0x8140. The extra step of
        // i keeps the trail byte from being read as a character.
        buffer[n++] = static_cast<uint16_t>(b[i] * 256 + b[i + 1]);
        ++i;
      } else {
        buffer[n++] = b[i];
      }
    }
  } else {
    n = static_cast<uint32_t>(DecodeUtf8ToWide(b, bytes, buffer, bytes));
    // A terminator counted by the decoder is taken off, as Make adds its own.
    if (n != 0 && buffer[n - 1] == 0) --n;
  }
  ScriptString* s = ScriptString::Make(rt.collector(), buffer, n, codePage);
  // Make has copied the units, so the buffer goes whether or not the string could be made.
  if (buffer != stackBuffer) MemFree(buffer);
  return s;
}

ScriptString* NewStringFromWide(ScriptRuntime& rt, const uint16_t* units, int version) {
  uint32_t n = 0;
  // Null counts as empty text. The scan gives up one unit past kMaxStringUnits, a length that Make
  // refuses, so overlong input is not read to its end.
  if (units != nullptr) {
    while (units[n] != 0 && n <= kMaxStringUnits) ++n;
  }
  if (n == 0) return rt.emptyString();
  return ScriptString::Make(rt.collector(), units, n, version < 6);
}

}  // namespace vxm
