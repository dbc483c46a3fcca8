/*
 * Splits text at its raw '=' and '&' and stores each pair as a string property of a script object.
 * Splitting comes before unescaping, so "a=x%26y" yields the single value "x&y" when the text is
 * encoded.
 */
#include "player/url_variables.h"

#include "core/script_object.h"
#include "core/script_runtime.h"
#include "core/string_buffer.h"

namespace vxm {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The part of text up to one of the stop characters (or the end), decoded.
const char* DecodeUntil(const char* p, char stopA, char stopB, bool encoded, StringBuffer* out) {
  while (*p != 0 && *p != stopA && *p != stopB) {
    if (encoded) {
      DecodeUrlChar(&p, out, false);
    } else {
      out->AppendChar(*p++);
    }
  }
  return p;
}

}  // namespace

void DecodeUrlChar(const char** p, StringBuffer* out, bool keepEscapes) {
  const char* s = *p;
  if (*s == '+') {
    out->AppendChar(' ');
    *p = s + 1;
    return;
  }
  if (*s == '%') {
    int high = HexDigit(s[1]);
    // The second digit is read only after a valid first one, so a '%' at the end of the text never
    // reads past the terminating zero. A broken escape falls through, and only its '%' is copied.
    int low = high >= 0 ? HexDigit(s[2]) : -1;
    if (low >= 0) {
      char c = static_cast<char>(high << 4 | low);
      if (keepEscapes && (c == '&' || c == '+' || c == '=' || c == '%')) {
        out->AppendChar(s[0]);
        out->AppendChar(s[1]);
        out->AppendChar(s[2]);
      } else {
        out->AppendChar(c);
      }
      *p = s + 3;
      return;
    }
  }
  out->AppendChar(*s);
  *p = s + 1;
}

int DecodeUrlVariables(ScriptRuntime& rt, ScriptObject* object, const char* text, bool encoded, int version) {
  if (object == nullptr || text == nullptr) return 0;
  int set = 0;
  const char* p = text;
  while (*p != 0) {
    StringBuffer name("");
    StringBuffer value("");
    p = DecodeUntil(p, '=', '&', encoded, &name);
    // Only '&' ends a value, so "a=b=c" gives a the value "b=c".
    if (*p == '=') p = DecodeUntil(p + 1, '&', '&', encoded, &value);
    if (*p == '&') ++p;
    if (name.Length() == 0) continue;
    ScriptValue key = rt.InternNarrow(name.Data(), version);
    ScriptValue v;
    v.SetStringCopy(rt, value.Data() != nullptr ? value.Data() : "", version);
    if (!key.IsName() || !v.IsStringOrName()) continue;
    // A repeated name is put again and counted again, so the result can exceed the number of
    // distinct names.
    if (object->PutProperty(rt, key, v, 0) != nullptr) ++set;
  }
  return set;
}

}  // namespace vxm
