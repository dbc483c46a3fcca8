// ScriptString: the immutable string of the script world, 16-bit units on the
// collected heap. Concatenation is lazy (a chain of nodes flattened on first
// read); interned names carry their case-folded twin and integer value.
#pragma once

#include <cstdint>

#include "core/script/script_heap.h"

namespace vxm {

class ScriptRuntime;

// Strings longer than this are refused like an allocation failure.
constexpr uint32_t kMaxStringUnits = 1u << 28;
// End index meaning "to the end of the string".
constexpr uint32_t kStringEnd = 0xFFFFFFFFu;

class ScriptString : public GcObject {
 public:
  // A flat string of n units copied from units (null on allocation failure).
  static ScriptString* Make(GarbageCollector* gc, const uint16_t* units, uint32_t n,
                            bool codePage);
  ~ScriptString() override;

  // a followed by b without copying; null on failure or when too long.
  static ScriptString* Concat(GarbageCollector* gc, ScriptString* a, ScriptString* b);
  // Units [start, end); end kStringEnd means the length. Other ends must not
  // exceed the length. Empty results give the runtime's empty string.
  static ScriptString* Substring(ScriptRuntime& rt, ScriptString* s, uint32_t start,
                                 uint32_t end);
  ScriptString* ToUpper(GarbageCollector* gc);
  ScriptString* ToLower(GarbageCollector* gc);

  uint32_t length() const { return length_; }
  bool codePage() const { return codePage_; }
  bool isFlat() const { return left_ == nullptr; }
  // The units, flattened first, followed by a 0 unit; null when flattening
  // could not allocate.
  const uint16_t* Chars() { return left_ == nullptr ? units_ : FlattenChars(); }
  // New MemAlloc narrow text (caller frees): null for an empty string; the
  // code-page bytes for a code-page string, else UTF-8.
  char* ToNarrowCopy();
  // Always UTF-8.
  char* ToUtf8Copy();
  double CharCodeAt(int32_t index);
  bool HasPrefix(const char* text);
  // Whether the text holds '/', ':' or '.' (what makes a name a path);
  // found once and kept, the units never change.
  bool HasPathCharacters() { return pathCharacters_ != 0 ? pathCharacters_ == 2 : FindPathCharacters(); }
  int32_t IndexOfUnit(uint16_t unit, uint32_t start);

  static int32_t Compare(ScriptString* a, ScriptString* b);
  static bool Equals(ScriptString* a, ScriptString* b) { return Compare(a, b) == 0; }
  bool EqualsRange(uint32_t start, uint32_t end, ScriptString* other, ScriptRuntime& rt);
  // 0 when the string equals the zero-terminated units under the interning rule.
  int32_t EqualsForIntern(const uint16_t* units, bool codePageRules);

  // Interned names.
  ScriptString* twin() const { return twin_; }
  bool hasIntValue() const { return hasIntValue_; }
  int32_t intValue() const { return intValue_; }
  void SetIntValue(int32_t v) {
    intValue_ = v;
    hasIntValue_ = true;
  }
  // Sets the twin: this string itself when it has no upper-case letter, else the
  // interned lower-case form (interned on the way).
  void MakeFoldedTwin(ScriptRuntime& rt);

 private:
  ScriptString() = default;
  friend class NameTable;
  const uint16_t* FlattenChars();
  bool FindPathCharacters();

  ScriptString* left_ = nullptr;   // for a node: the string it extends
  uint16_t* units_ = nullptr;      // flat: all units + 0; node: its own part
  char* utf8_ = nullptr;           // cached MemAlloc UTF-8 copy
  ScriptString* twin_ = nullptr;
  uint32_t length_ = 0;
  int32_t intValue_ = 0;
  bool hasIntValue_ = false;
  bool codePage_ = false;
  uint8_t pathCharacters_ = 0;  // 0 not looked at, 1 none, 2 some
};

// A new string from narrow text by movie version: the system code page below
// version 6, UTF-8 from 6. Empty text gives the runtime's empty string.
ScriptString* NewStringFromNarrow(ScriptRuntime& rt, const char* text, int version);
// A new string from zero-terminated units; a code-page string below version 6.
ScriptString* NewStringFromWide(ScriptRuntime& rt, const uint16_t* units, int version);

}  // namespace vxm
