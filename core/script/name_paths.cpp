/*
 * Classifies and splits path, URL and property-name text by scanning it, with templates shared by
 * the narrow and 16-bit forms. Most functions keep no state and return an index, a flag or a
 * pointer into the caller's text, which lives no longer than that text. GetUrlScheme is the
 * exception that allocates. FindVariableSeparator also depends on the runtime's old-movie mode and
 * case flag.
 */
#include "core/script/name_paths.h"

#include <cstring>

#include "core/base/cstring_utils.h"
#include "core/script/script_runtime.h"
#include "core/script/script_string.h"

namespace vxm {

namespace {

// The position in this table is the property index that GetUnderscorePropertyIndex returns, so the
// order must not change.
constexpr const char* kClipPropertyNames[kClipPropertyCount] = {
    "_x", "_y", "_xscale", "_yscale", "_currentframe", "_totalframes", "_alpha", "_visible",
    "_width", "_height", "_rotation", "_target", "_framesloaded", "_name", "_droptarget", "_url",
    "_highquality", "_focusrect", "_soundbuftime", "_quality", "_xmouse", "_ymouse",
};

template <typename Unit>
const Unit* RFindEither(Unit a, Unit b, const Unit* text) {
  if (text == nullptr) return nullptr;
  const Unit* found = nullptr;
  for (const Unit* p = text; *p != 0; ++p) {
    if (*p == a || *p == b) found = p;
  }
  return found;
}

// Folds only A to Z; other letters compare exactly.
int FoldAscii(int c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

// Returns the text just after the prefix, or null on a mismatch. A text shorter than the prefix
// fails at its terminating zero, so nothing past the end is read.
template <typename Unit>
const Unit* SkipPrefix(const Unit* text, const char* prefix, bool caseSensitive) {
  for (; *prefix != 0; ++prefix, ++text) {
    int c = *text;
    if (caseSensitive ? c != *prefix : FoldAscii(c) != FoldAscii(*prefix)) return nullptr;
  }
  return text;
}

// Strict reading takes "_level5", "_level5/" and "_level5.2", each giving 5, and refuses
// "_level5/a", which lenient reading also turns into 5. A bare "_level" gives 0 either way.
template <typename Unit>
int32_t LevelOf(const Unit* text, bool lenient, bool caseSensitive) {
  if (text == nullptr) return -1;
  const Unit* rest = SkipPrefix(text, "_vexil", caseSensitive);
  if (rest == nullptr) rest = SkipPrefix(text, "_level", caseSensitive);
  if (rest == nullptr) return -1;
  if (!lenient) {
    const Unit* p = rest;
    if (*p == '-') ++p;
    bool dot = false;
    for (; *p != 0; ++p) {
      if (*p >= '0' && *p <= '9') continue;
      if (*p == '.' && !dot) {
        dot = true;
        continue;
      }
      break;
    }
    if (*p == '/') ++p;
    if (*p != 0) return -1;
  }
  // An optional '-' and the digits up to the first non-digit, wrapping.
  const Unit* p = rest;
  bool negative = *p == '-';
  if (negative) ++p;
  // Unsigned arithmetic makes overflow wrap in a defined way: "_level4294967296" gives 0.
  uint32_t n = 0;
  for (; *p >= '0' && *p <= '9'; ++p) n = n * 10 + static_cast<uint32_t>(*p - '0');
  if (negative) n = 0u - n;
  return static_cast<int32_t>(n);
}

// Compares everything from at to the end of the text, so ".scroll" followed by more characters
// doesn't match.
bool HasSuffixFrom(const char* at, const char* suffix, bool caseSensitive) {
  return caseSensitive ? std::strcmp(at, suffix) == 0 : StrCompareNoCase(at, suffix) == 0;
}

}  // namespace

const char* StrRFindEither(char a, char b, const char* text) { return RFindEither(a, b, text); }

const uint16_t* WideStrRFindEither(uint16_t a, uint16_t b, const uint16_t* text) {
  return RFindEither(a, b, text);
}

const char* FindVariableSeparator(ScriptRuntime& rt, const char* text) {
  if (text == nullptr) return nullptr;
  if (rt.oldMovieMode) {
    // In "a:b.scroll" the dot is the separator here, while "a.b:c" and "a:b.c" both split at the
    // colon. Under the other rule below, "a:b.c" splits at the dot.
    const char* dot = std::strrchr(text, '.');
    if (dot != nullptr && (HasSuffixFrom(dot, ".scroll", rt.caseSensitive()) ||
                           HasSuffixFrom(dot, ".maxscroll", rt.caseSensitive()))) {
      return dot;
    }
    return std::strrchr(text, ':');
  }
  return StrRFindEither(':', '.', text);
}

int GetUnderscorePropertyIndex(ScriptValue name) {
  name = name.LookThrough();
  if (!name.IsStringOrName()) return -1;
  const uint16_t* units = name.StringChars();
  if (units == nullptr || units[0] != '_') return -1;
  for (int i = 0; i < kClipPropertyCount; ++i) {
    const uint16_t* end = SkipPrefix(units, kClipPropertyNames[i], false);
    // The name must end where the prefix does. Without this test "_xscale" would match "_x" and
    // give 0 instead of 2.
    if (end != nullptr && *end == 0) return i;
  }
  return -1;
}

const char* ClipPropertyName(int index) {
  return index >= 0 && index < kClipPropertyCount ? kClipPropertyNames[index] : nullptr;
}

// "/a/b" passes; "/a:b", "a.b/c", a text without a slash and the empty text don't.
bool IsSlashPath(const uint16_t* text) {
  if (text == nullptr) return false;
  bool slash = false;
  for (const uint16_t* p = text; *p != 0; ++p) {
    if (*p == '.' || *p == ':') return false;
    slash |= *p == '/';
  }
  return slash;
}

const char* GetQualityName(int quality, bool best) {
  switch (quality) {
    case 0:
      return "LOW";
    case 1:
      return "MEDIUM";
    case 2:
      // The best flag matters for quality 2 only.
      return best ? "BEST" : "HIGH";
    default:
      return nullptr;
  }
}

// The closing null lets a reader walk the list without knowing its length.
SchemeList::SchemeList() : schemes{"http://", "https://", "ftp://", "rtmp://", nullptr} {}

void EmptyCallback4(uintptr_t, uintptr_t, uintptr_t, uintptr_t) {}

char* GetUrlScheme(const char* url) {
  const char* colon = url != nullptr ? std::strchr(url, ':') : nullptr;
  if (colon == nullptr) return StrDup("http:");
  for (const char* p = url; p < colon; ++p) {
    bool letter = (*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z');
    if (!letter && *p != '+' && *p != '-') return StrDup("http:");
  }
  return StrNDup(url, static_cast<size_t>(colon - url) + 1);
}

int32_t ParseLevelPrefix(const char* text, bool lenient, bool caseSensitive) {
  return LevelOf(text, lenient, caseSensitive);
}

int32_t ParseLevelPrefixWide(const uint16_t* text, bool lenient, bool caseSensitive) {
  return LevelOf(text, lenient, caseSensitive);
}

}  // namespace vxm
