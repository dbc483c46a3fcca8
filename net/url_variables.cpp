#include "net/url_variables.h"

#include <cstring>
#include <string>

#include "core/base/cstring_utils.h"
#include "core/memory/mem_alloc.h"
#include "core/script/script_object.h"
#include "core/script/script_runtime.h"
#include "core/script/security_scope.h"
#include "core/base/text_conversion.h"

namespace vxm {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsReserved(int c) { return c == '&' || c == '+' || c == '=' || c == '%'; }

int Utf8Length(uint8_t lead) {
  if (lead >= 0xFC) return 6;
  if (lead >= 0xF8) return 5;
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// The escape at p: 1 with its byte, 0 for a bad digit (consumed: the bytes
// to skip), -1 for no escape.
int ReadEscape(const char* p, int* byte, int* consumed) {
  if (p[0] != '%') return -1;
  const int high = HexValue(p[1]);
  if (high < 0) {
    *consumed = p[1] == 0 ? 1 : 2;
    return 0;
  }
  const int low = HexValue(p[2]);
  if (low < 0) {
    *consumed = p[2] == 0 ? 2 : 3;
    return 0;
  }
  *byte = high * 16 + low;
  *consumed = 3;
  return 1;
}

void PutPair(ScriptRuntime& rt, ScriptObject* object, const std::string& name, const std::string& value, int version,
             bool useCodepage) {
  char* narrowName = ConvertLoadedTextToUtf8(name.c_str(), version, useCodepage);
  char* narrowValue = ConvertLoadedTextToUtf8(value.c_str(), version, useCodepage);
  if (narrowName != nullptr && narrowValue != nullptr && narrowName[0] != 0) {
    object->PutStringValue(rt, rt.InternNarrow(narrowName, version), narrowValue);
  }
  MemFree(narrowName);
  MemFree(narrowValue);
}

}  // namespace

const char* DecodeUrlChar(const char* src, StringBuffer* out, int version, bool useCodepage, bool keepReserved,
                          bool codePageEscapes) {
  const uint8_t c = uint8_t(*src);
  if (c == 0) return src;
  if (version >= 6 && !useCodepage && c >= 0xC0) {
    const int n = Utf8Length(c);
    int i = 0;
    for (; i < n && src[i] != 0; ++i) out->AppendChar(src[i]);
    return src + i;
  }
  int byte = 0, consumed = 0;
  const int escape = ReadEscape(src, &byte, &consumed);
  if (escape == 0) return src + consumed;
  if (escape == 1) {
    if (keepReserved && IsReserved(byte)) {
      out->AppendChar(src[0]);
      out->AppendChar(src[1]);
      out->AppendChar(src[2]);
      return src + 3;
    }
    if (!codePageEscapes) {
      out->AppendChar(char(byte));
      return src + 3;
    }
    // A run of escapes, taken as code-page bytes together.
    std::string run(1, char(byte));
    const char* p = src + 3;
    while (*p == '%') {
      int next = 0, used = 0;
      const int kind = ReadEscape(p, &next, &used);
      if (kind == 0) return p + used;  // a bad digit drops the whole run
      if (keepReserved && IsReserved(next)) break;
      run.push_back(char(next));
      p += used;
    }
    char* utf8 = ConvertTextToUtf8(reinterpret_cast<const uint8_t*>(run.data()), run.size(), kEncodingSystem);
    if (utf8 != nullptr) out->AppendText(utf8);
    MemFree(utf8);
    return p;
  }
  if (c == '+' && !keepReserved) {
    out->AppendChar(' ');
  } else {
    out->AppendChar(char(c));
  }
  return src + 1;
}

void DecodeUrlVariables(ScriptRuntime& rt, ScriptObject* object, const char* text, bool useCodepage, int version,
                        bool scanOnlyWhenEscaped, bool codePageEscapes) {
  if (object == nullptr || text == nullptr) return;
  if ((!scanOnlyWhenEscaped || std::strchr(text, '%') != nullptr) && text[0] != 0) {
    for (const char* p = text; *p != 0; ++p) {
      const char* after = StartsWithNoCase(p, "useCodepage");
      if (after != nullptr && after[0] != 0 && StartsWithNoCase(after + 1, "true") != nullptr) {
        useCodepage = true;
        break;
      }
    }
  }
  const char* p = text;
  while (*p != 0) {
    StringBuffer name, value;
    name.SetText("");
    value.SetText("");
    while (*p != 0 && *p != '=' && *p != '&') p = DecodeUrlChar(p, &name, version, useCodepage, false, codePageEscapes);
    if (*p == '=') {
      ++p;
      while (*p != 0 && *p != '&') p = DecodeUrlChar(p, &value, version, useCodepage, false, codePageEscapes);
    }
    if (*p == '&') ++p;
    if (name.Length() > 0) {
      PutPair(rt, object, std::string(name.Data(), name.Length()), std::string(value.Data(), value.Length()), version,
              useCodepage);
    }
  }
}

void LoadQueryVariables(ScriptRuntime& rt, ScriptObject* object, const char* url, int version,
                        bool scanOnlyWhenEscaped) {
  if (object == nullptr || url == nullptr) return;
  const char* query = std::strchr(url, '?');
  if (query == nullptr) return;
  SecurityScope scope(rt, object->securityContext());
  DecodeUrlVariables(rt, object, query + 1, false, version, scanOnlyWhenEscaped, false);
}

std::string EscapeAllButAlphanumerics(const char* text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
    const unsigned char c = *p;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      out.push_back(char(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

}  // namespace vxm
