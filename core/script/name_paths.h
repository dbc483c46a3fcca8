// Small text tests of variable and target paths, URLs and clip property
// names: separators, level prefixes, slash paths, URL schemes.
#pragma once

#include <cstdint>

#include "core/script/script_value.h"

namespace vxm {

class ScriptRuntime;

// The last a or b in text; null when neither occurs or text is empty.
const char* StrRFindEither(char a, char b, const char* text);
const uint16_t* WideStrRFindEither(uint16_t a, uint16_t b, const uint16_t* text);

// The separator between the target path and the variable name, or null.
// Old-movie rules: a final ".scroll" or ".maxscroll" (case rule of the
// target), else the last ':'. Otherwise the last ':' or '.'.
const char* FindVariableSeparator(ScriptRuntime& rt, const char* text);

// Index 0..21 of a built-in clip property name ("_x" .. "_ymouse", any
// case), else -1.
int GetUnderscorePropertyIndex(ScriptValue name);
// The property names by index (0..21).
const char* ClipPropertyName(int index);
constexpr int kClipPropertyCount = 22;

// Contains '/' and neither '.' nor ':'.
bool IsSlashPath(const uint16_t* text);

// "LOW", "MEDIUM", "HIGH" (or "BEST" with the best flag) for qualities 0-2;
// null otherwise.
const char* GetQualityName(int quality, bool best);

// The network scheme prefixes, null-terminated.
struct SchemeList {
  const char* schemes[5];
  SchemeList();
};

// The default callback of load and access requests: does nothing.
void EmptyCallback4(uintptr_t, uintptr_t, uintptr_t, uintptr_t);

// New MemAlloc text of the URL's scheme with its colon ("https:"); "http:"
// when the text before the first ':' is not all letters, '+' and '-'.
char* GetUrlScheme(const char* url);

// The level of a "_vexil"/"_level" prefixed text, or -1. caseSensitive picks
// the exact comparison (the current target's case flag; false without a
// player). Strict reading (lenient false) accepts only [-]digits with at most
// one '.', then the end or a final '/'.
int32_t ParseLevelPrefix(const char* text, bool lenient, bool caseSensitive);
int32_t ParseLevelPrefixWide(const uint16_t* text, bool lenient, bool caseSensitive);

}  // namespace vxm
