#include "net/xml_tokenizer.h"

#include <cstring>

#include "core/base/code_pages.h"
#include "core/base/cstring_utils.h"
#include "core/memory/mem_alloc.h"
#include "core/base/number_text.h"
#include "core/base/text_conversion.h"
#include "core/base/utf8.h"

namespace vxm {

namespace {

constexpr XmlEntity kEntities[] = {
    {0x26, "amp"}, {0x22, "quot"}, {0x27, "apos"}, {0x3C, "lt"}, {0x3E, "gt"}, {0xA0, "nbsp"},
};

template <class Unit>
bool IsWhite(Unit c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

template <class Unit>
char16_t LowerAscii(Unit c) {
  const char16_t u = static_cast<char16_t>(static_cast<std::make_unsigned_t<Unit>>(c));
  return u >= 'A' && u <= 'Z' ? char16_t(u + 32) : u;
}

// Every run of whitespace becomes one space (leading and trailing ones too).
template <class Text>
void CondenseWhite(Text* text) {
  size_t w = 0;
  bool inRun = false;
  for (size_t r = 0; r < text->size(); ++r) {
    const auto c = (*text)[r];
    if (IsWhite(c)) {
      if (!inRun) (*text)[w++] = ' ';
      inRun = true;
    } else {
      (*text)[w++] = c;
      inRun = false;
    }
  }
  text->resize(w);
}

// A decimal or hexadecimal integer at [p, e): optional whitespace and sign,
// then digits up to the first other character, at least one. Wraps like the
// 32-bit arithmetic it stands for.
template <class Unit>
bool ReadReferenceNumber(const Unit* p, const Unit* e, int base, int32_t* out) {
  while (p < e && IsWhite(*p)) ++p;
  bool negative = false;
  if (p < e && (*p == '+' || *p == '-')) negative = *p++ == '-';
  uint32_t value = 0;
  bool any = false;
  for (; p < e; ++p) {
    const char16_t c = LowerAscii(*p);
    uint32_t digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else {
      break;
    }
    value = value * uint32_t(base) + digit;
    any = true;
  }
  *out = int32_t(negative ? 0u - value : value);
  return any;
}

// The value of a numeric reference name ("#65", "#x41"), or false.
template <class Unit>
bool NumericReference(const Unit* name, const Unit* e, int32_t* v) {
  if (name >= e || *name != '#') return false;
  if (ReadReferenceNumber(name + 1, e, 10, v)) return true;
  return e - name >= 3 && name[1] == 'x' && ReadReferenceNumber(name + 2, e, 16, v);
}

// The bytes of a numeric reference below version 6 or under useCodepage,
// written as a C string: a zero byte ends them.
size_t ReferenceBytes(int32_t v, char out[2]) {
  size_t n = 0;
  if (v <= 255) {
    if ((v & 255) != 0) out[n++] = char(v & 255);
  } else if (((v >> 8) & 255) != 0) {
    out[n++] = char((v >> 8) & 255);
    if ((v & 255) != 0) out[n++] = char(v & 255);
  }
  return n;
}

void AppendUtf8(std::string* out, uint16_t unit) {
  uint8_t bytes[3];
  const int n = EncodeUtf8Char(unit, bytes, bytes + sizeof bytes);
  out->append(reinterpret_cast<const char*>(bytes), size_t(n > 0 ? n : 0));
}

// The next ';' at or after i, found once per run of references: a text of
// many '&' before one ';' stays linear.
template <class Text>
struct SemicolonFinder {
  const Text& text;
  size_t next = 0;
  bool searched = false;
  size_t At(size_t i) {
    if (!searched || (next != Text::npos && next < i)) {
      next = text.find(';', i);
      searched = true;
    }
    return next;
  }
};

}  // namespace

const EntityTable& DefaultXmlEntityTable() {
  static const EntityTable table{kEntities, sizeof kEntities / sizeof kEntities[0]};
  return table;
}

void CondenseWhitespace(std::string* text) { CondenseWhite(text); }

namespace {

// The reference walk both forms share: each "&name;" goes to decode (which
// appends its output and answers whether it decoded); what is not decoded
// is copied, and scanning resumes behind its "&".
template <class Text, class Decode>
void DecodeReferences(Text* text, Decode decode) {
  const Text& in = *text;
  if (in.find('&') == Text::npos) return;
  Text out;
  out.reserve(in.size());
  SemicolonFinder<Text> semicolons{in};
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '&') {
      out.push_back(in[i]);
      continue;
    }
    const size_t semi = semicolons.At(i + 1);
    if (semi != Text::npos && decode(in.data() + i + 1, in.data() + semi, &out)) {
      i = semi;
    } else {
      out.push_back('&');
    }
  }
  *text = std::move(out);
}

}  // namespace

void DecodeEntities(std::string* text, const EntityTable& table, int version, bool useCodePage) {
  DecodeReferences(text, [&](const char* name, const char* nameEnd, std::string* out) {
    int32_t v;
    if (NumericReference(name, nameEnd, &v)) {
      char bytes[2];
      if (version < 6) {
        out->append(bytes, ReferenceBytes(v, bytes));
      } else if (useCodePage) {
        const size_t n = ReferenceBytes(v, bytes);
        if (n > 0) {
          char* utf8 = MultiByteToUtf8N(bytes, n, kEncodingSystem);
          if (utf8 != nullptr) *out += utf8;
          MemFree(utf8);
        }
      } else if ((v & 0xFFFF) != 0) {
        AppendUtf8(out, uint16_t(v & 0xFFFF));
      }
      return true;
    }
    const size_t length = size_t(nameEnd - name);
    for (size_t k = 0; k < table.count; ++k) {
      const XmlEntity& e = table.entries[k];
      if (std::strlen(e.name) == length && StrCompareNoCaseN(name, e.name, length) == 0) {
        out->push_back(char(e.byte));
        return true;
      }
    }
    return false;
  });
}

void DecodeEntitiesW(std::u16string* text, bool useCodePage) {
  static const struct {
    char16_t unit;
    const char16_t* name;
  } kWide[] = {{'&', u"amp"}, {'\'', u"apos"}, {'>', u"gt"}, {'<', u"lt"}, {0xA0, u"nbsp"}, {'"', u"quot"}};
  DecodeReferences(text, [&](const char16_t* name, const char16_t* nameEnd, std::u16string* out) {
    int32_t v;
    if (NumericReference(name, nameEnd, &v)) {
      char bytes[2];
      if (useCodePage) {
        const size_t n = ReferenceBytes(v, bytes);
        uint16_t units[2];
        const long got = n > 0 ? CodePageToUtf16(GetSystemCodePage(), bytes, n, units, 2) : 0;
        for (long k = 0; k < got; ++k) out->push_back(char16_t(units[k]));
      } else if ((v & 0xFFFF) != 0) {
        out->push_back(char16_t(v & 0xFFFF));
      }
      return true;
    }
    const std::u16string_view candidate(name, size_t(nameEnd - name));
    for (const auto& e : kWide) {
      if (candidate == e.name) {
        out->push_back(e.unit);
        return true;
      }
    }
    return false;
  });
}

void AppendXmlEscaped(std::u16string* out, const char16_t* text, size_t length) {
  size_t start = 0;
  for (size_t i = 0; i < length; ++i) {
    const char* entity = nullptr;
    switch (text[i]) {
      case '"': entity = "&quot;"; break;
      case '&': entity = "&amp;"; break;
      case '\'': entity = "&apos;"; break;
      case '<': entity = "&lt;"; break;
      case '>': entity = "&gt;"; break;
      default: continue;
    }
    out->append(text + start, i - start);
    for (const char* e = entity; *e != 0; ++e) out->push_back(char16_t(*e));
    start = i + 1;
  }
  out->append(text + start, length - start);
}

const std::string* XmlToken::FindAttribute(const char* name) const {
  for (auto it = attributes.rbegin(); it != attributes.rend(); ++it) {
    if (StrEqualNoCase(it->first.c_str(), name)) return &it->second;
  }
  return nullptr;
}

bool XmlToken::GetIntAttribute(const char* name, int32_t* out) const {
  const std::string* value = FindAttribute(name);
  return value != nullptr && ReadReferenceNumber(value->data(), value->data() + value->size(), 10, out);
}

bool XmlToken::GetNumberAttribute(const char* name, double* out) const {
  const std::string* value = FindAttribute(name);
  return value != nullptr && ParseNumber(value->c_str(), out, false) != 0;
}

// --- the tokenizer, one algorithm over both unit types ---

template <class Unit, class Token>
BasicXmlTokenizer<Unit, Token>::BasicXmlTokenizer(const Unit* text, size_t length, const XmlTokenizerRules& rules)
    : text_(text), end_(text != nullptr ? text + length : nullptr), at_(text), rules_(rules) {
  sourceCodePage = rules.version <= 5 ? kEncodingSystem : 0;
}

template <class Unit, class Token>
bool BasicXmlTokenizer<Unit, Token>::StartsWithNoCase(const Unit* p, const char* ascii) const {
  for (; *ascii != 0; ++p, ++ascii) {
    if (AtEnd(p) || LowerAscii(*p) != LowerAscii(*ascii)) return false;
  }
  return true;
}

template <class Unit, class Token>
const Unit* BasicXmlTokenizer<Unit, Token>::SkipWhite(const Unit* p) const {
  while (!AtEnd(p) && IsWhite(*p)) ++p;
  return p;
}

template <class Unit, class Token>
bool BasicXmlTokenizer<Unit, Token>::Finish(const Unit* from, const Unit* to, Text* out, bool condense) {
  out->assign(from, to);
  if constexpr (sizeof(Unit) == 1) {
    if (condense) CondenseWhitespace(out);
    DecodeEntities(out, *entities, rules_.version, rules_.useCodePage);
    if (rules_.version >= 6 && sourceCodePage != 0 && !out->empty()) {
      char* utf8 = MultiByteToUtf8N(out->data(), out->size(), sourceCodePage);
      if (utf8 == nullptr) return false;
      out->assign(utf8);
      MemFree(utf8);
    }
  } else {
    if (condense) CondenseWhite(out);
    DecodeEntitiesW(out, rules_.useCodePage);
  }
  return true;
}

template <class Unit, class Token>
int BasicXmlTokenizer<Unit, Token>::NextToken(Token* token) {
  while (true) {
    token->Clear();
    if (at_ == nullptr || AtEnd(at_)) return kXmlEndOfInput;
    if (rules_.ignoreWhite) {
      const Unit* probe = SkipWhite(at_);
      if (AtEnd(probe) || *probe == '<') at_ = probe;
      // Old movies get one empty text token for trailing whitespace.
      if (rules_.version >= 6 && AtEnd(at_)) return kXmlEndOfInput;
    }
    if (AtEnd(at_) || *at_ != '<') {
      const Unit* p = at_;
      while (!AtEnd(p) && *p != '<') ++p;
      if (!Finish(at_, p, &token->text, rules_.condenseWhite)) return kXmlOutOfMemory;
      token->kind = kXmlText;
      at_ = p;
      return kXmlTokenRead;
    }
    bool comment = false;
    const int code = ReadMarkup(token, &comment);
    if (!comment) return code;
  }
}

template <class Unit, class Token>
int BasicXmlTokenizer<Unit, Token>::ReadMarkup(Token* token, bool* comment) {
  const Unit* start = at_;
  if (StartsWithNoCase(at_, "<?xml")) {
    const Unit* p = at_ + 5;
    if (AtEnd(p)) return kXmlOpenDeclaration;
    while (true) {
      if (AtEnd(p)) return kXmlOpenDeclaration;
      if (*p == '?' && !AtEnd(p + 1) && p[1] == '>') break;
      if (rules_.version >= 6 && StartsWithNoCase(p, "encoding=")) {
        p += 9;
        if (AtEnd(p)) return kXmlOpenDeclaration;
        ++p;  // the opening quote, not examined
        if (StartsWithNoCase(p, "ISO-8859-1")) {
          p += 10;
        } else if (StartsWithNoCase(p, "Shift-JIS")) {
          p += 9;
        }
        continue;
      }
      ++p;
    }
    token->text.assign(start, p + 2);
    token->kind = kXmlDeclaration;
    at_ = p + 2;
    return kXmlTokenRead;
  }
  if (StartsWithNoCase(at_, "<!DOCTYPE")) {
    const Unit* p = at_ + 9;
    if (AtEnd(p)) return kXmlOpenDoctype;
    int depth = 0;
    for (;; ++p) {
      if (AtEnd(p)) return kXmlOpenDoctype;
      if (*p == '<') {
        ++depth;
      } else if (*p == '>') {
        if (depth == 0) break;
        --depth;
      }
    }
    token->text.assign(start, p + 1);
    token->kind = kXmlDoctype;
    at_ = p + 1;
    return kXmlTokenRead;
  }
  if (StartsWithNoCase(at_, "<![CDATA[")) {
    const Unit* from = at_ + 9;
    if (AtEnd(from)) return kXmlOpenCdata;
    const Unit* p = from;
    while (true) {
      if (AtEnd(p)) return kXmlOpenCdata;
      if (p[0] == ']' && !AtEnd(p + 1) && p[1] == ']' && !AtEnd(p + 2) && p[2] == '>') break;
      ++p;
    }
    token->text.assign(from, p);
    token->kind = kXmlCdata;
    at_ = p + 3;
    return kXmlTokenRead;
  }
  const Unit* p = at_ + 1;
  if (StartsWithNoCase(p, "!--")) {
    p += 3;
    while (true) {
      if (AtEnd(p)) return kXmlOpenComment;
      if (p[0] == '-' && !AtEnd(p + 1) && p[1] == '-' && !AtEnd(p + 2) && p[2] == '>') break;
      ++p;
    }
    at_ = p + 3;
    *comment = true;
    return kXmlTokenRead;
  }
  return ReadElement(token, p);
}

template <class Unit, class Token>
int BasicXmlTokenizer<Unit, Token>::ReadElement(Token* token, const Unit* p) {
  const Unit* name = p;
  while (true) {
    if (AtEnd(p)) return kXmlBadElement;
    if (IsWhite(*p) || *p == '>' || (*p == '/' && !AtEnd(p + 1) && p[1] == '>')) break;
    ++p;
  }
  if (p == name) return kXmlBadElement;
  if (!Finish(name, p, &token->text, false)) return kXmlOutOfMemory;
  token->kind = kXmlElement;
  while (true) {
    p = SkipWhite(p);
    if (AtEnd(p)) return kXmlBadElement;
    if (*p == '>') {
      at_ = p + 1;
      return kXmlTokenRead;
    }
    if (*p == '/' && !AtEnd(p + 1) && p[1] == '>') {
      token->selfClosing = true;
      at_ = p + 2;
      return kXmlTokenRead;
    }
    const Unit* key = p;
    while (!AtEnd(p) && !IsWhite(*p) && *p != '=' && *p != '>') ++p;
    if (AtEnd(p) || p == key) return kXmlBadElement;
    const Unit* keyEnd = p;
    p = SkipWhite(p);
    if (AtEnd(p) || *p != '=') return kXmlBadElement;
    p = SkipWhite(p + 1);
    if (AtEnd(p) || (*p != '"' && *p != '\'')) return kXmlBadElement;
    const Unit quote = *p++;
    const Unit* value = p;
    for (; AtEnd(p) || *p != quote; ++p) {
      if (AtEnd(p) || *p == '<') return kXmlBadAttributeValue;
      if (rules_.version <= 6 && (*p == '\r' || *p == '\n')) return kXmlBadAttributeValue;
    }
    const Unit* valueEnd = p++;
    typename Token::Attribute attribute;
    if (!Finish(key, keyEnd, &attribute.first, false)) return kXmlOutOfMemory;
    // A value that cannot be stored is dropped; the tag goes on.
    if (Finish(value, valueEnd, &attribute.second, false)) token->attributes.push_back(std::move(attribute));
    if (AtEnd(p)) return kXmlBadElement;
  }
}

template class BasicXmlTokenizer<char, XmlToken>;
template class BasicXmlTokenizer<uint16_t, XmlTokenW>;

}  // namespace vxm
