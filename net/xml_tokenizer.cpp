#include "net/xml_tokenizer.h"

#include <cstring>

#include "core/base/cstring_utils.h"

namespace vxm {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsNameByte(char c) { return !IsSpace(c) && c != '>' && c != '/' && c != '=' && c != '<' && c != '"' && c != '\''; }

// Decodes the five named entities and numeric ones (up to U+10FFFF, as UTF-8).
std::string DecodeEntities(const char* p, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    if (p[i] != '&') {
      out.push_back(p[i]);
      continue;
    }
    const void* semi = std::memchr(p + i, ';', n - i);
    if (semi == nullptr) {
      out.push_back('&');
      continue;
    }
    const size_t end = size_t(static_cast<const char*>(semi) - p);
    const std::string entity(p + i + 1, end - i - 1);
    uint32_t code = 0;
    bool numeric = false;
    if (entity.size() > 1 && entity[0] == '#') {
      numeric = true;
      const bool hex = entity[1] == 'x' || entity[1] == 'X';
      for (size_t k = hex ? 2 : 1; k < entity.size() && numeric; ++k) {
        const char c = entity[k];
        uint32_t digit;
        if (c >= '0' && c <= '9') {
          digit = uint32_t(c - '0');
        } else if (hex && (c | 0x20) >= 'a' && (c | 0x20) <= 'f') {
          digit = uint32_t((c | 0x20) - 'a' + 10);
        } else {
          numeric = false;
          break;
        }
        code = code * (hex ? 16 : 10) + digit;
        if (code > 0x10FFFF) numeric = false;
      }
      if (code == 0) numeric = false;
    }
    if (entity == "lt") {
      out.push_back('<');
    } else if (entity == "gt") {
      out.push_back('>');
    } else if (entity == "amp") {
      out.push_back('&');
    } else if (entity == "quot") {
      out.push_back('"');
    } else if (entity == "apos") {
      out.push_back('\'');
    } else if (numeric) {
      if (code < 0x80) {
        out.push_back(char(code));
      } else if (code < 0x800) {
        out.push_back(char(0xC0 | (code >> 6)));
        out.push_back(char(0x80 | (code & 0x3F)));
      } else if (code < 0x10000) {
        out.push_back(char(0xE0 | (code >> 12)));
        out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(char(0x80 | (code & 0x3F)));
      } else {
        out.push_back(char(0xF0 | (code >> 18)));
        out.push_back(char(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(char(0x80 | (code & 0x3F)));
      }
    } else {
      out.append(p + i, end - i + 1);  // unknown entities stay as written
    }
    i = end;
  }
  return out;
}

}  // namespace

void XmlToken::Clear() {
  kind = kXmlText;
  name.clear();
  selfClosing = false;
  attributes.clear();
}

const std::string* XmlToken::FindAttribute(const char* attributeName) const {
  for (const auto& [key, value] : attributes) {
    if (StrEqualNoCase(key.c_str(), attributeName)) return &value;
  }
  return nullptr;
}

XmlTokenizer::XmlTokenizer(const char* text, size_t length, bool ignoreWhite)
    : text_(text != nullptr ? text : ""), length_(text != nullptr ? length : 0), ignoreWhite_(ignoreWhite) {}

bool XmlTokenizer::Find(const char* marker, size_t* at) const {
  const size_t n = std::strlen(marker);
  for (size_t i = *at; i + n <= length_; ++i) {
    if (std::memcmp(text_ + i, marker, n) == 0) {
      *at = i;
      return true;
    }
  }
  return false;
}

XmlStatus XmlTokenizer::NextToken(XmlToken* token) {
  while (true) {
    token->Clear();
    if (at_ >= length_) return kXmlEnd;
    if (text_[at_] != '<') {
      ReadText(token);
      if (ignoreWhite_) {
        bool white = true;
        for (char c : token->name) white = white && IsSpace(c);
        if (white) continue;
      }
      return kXmlOk;
    }
    const char* rest = text_ + at_;
    const size_t left = length_ - at_;
    const auto startsWith = [&](const char* prefix) {
      const size_t n = std::strlen(prefix);
      return left >= n && std::memcmp(rest, prefix, n) == 0;
    };
    if (startsWith("<!--")) {
      size_t end = at_ + 4;
      if (!Find("-->", &end)) return kXmlError;
      at_ = end + 3;
      continue;
    }
    if (startsWith("<![CDATA[")) {
      size_t end = at_ + 9;
      if (!Find("]]>", &end)) return kXmlError;
      token->kind = kXmlCdata;
      token->name.assign(text_ + at_ + 9, end - at_ - 9);
      at_ = end + 3;
      return kXmlOk;
    }
    if (startsWith("<?")) {
      size_t end = at_ + 2;
      if (!Find("?>", &end)) return kXmlError;
      token->kind = kXmlDeclaration;
      token->name.assign(text_ + at_ + 2, end - at_ - 2);
      at_ = end + 2;
      return kXmlOk;
    }
    if (startsWith("<!")) {
      // A DOCTYPE (or another declaration), with an internal subset in [].
      int depth = 0;
      size_t i = at_ + 2;
      for (; i < length_; ++i) {
        if (text_[i] == '[') ++depth;
        if (text_[i] == ']') --depth;
        if (text_[i] == '>' && depth <= 0) break;
      }
      if (i >= length_) return kXmlError;
      token->kind = kXmlDoctype;
      token->name.assign(text_ + at_ + 2, i - at_ - 2);
      at_ = i + 1;
      return kXmlOk;
    }
    return ReadElement(token) ? kXmlOk : kXmlError;
  }
}

bool XmlTokenizer::ReadText(XmlToken* token) {
  const void* next = std::memchr(text_ + at_, '<', length_ - at_);
  const size_t end = next != nullptr ? size_t(static_cast<const char*>(next) - text_) : length_;
  token->kind = kXmlText;
  token->name = DecodeEntities(text_ + at_, end - at_);
  at_ = end;
  return true;
}

bool XmlTokenizer::ReadElement(XmlToken* token) {
  size_t i = at_ + 1;
  token->kind = kXmlElement;
  if (i < length_ && text_[i] == '/') {
    token->name.push_back('/');
    ++i;
  }
  const size_t nameStart = i;
  while (i < length_ && IsNameByte(text_[i])) ++i;
  if (i == nameStart) return false;
  token->name.append(text_ + nameStart, i - nameStart);
  while (true) {
    while (i < length_ && IsSpace(text_[i])) ++i;
    if (i >= length_) return false;
    if (text_[i] == '>') {
      at_ = i + 1;
      return true;
    }
    if (text_[i] == '/') {
      if (i + 1 >= length_ || text_[i + 1] != '>' || token->name[0] == '/') return false;
      token->selfClosing = true;
      at_ = i + 2;
      return true;
    }
    if (token->name[0] == '/') return false;  // end tags carry no attributes
    const size_t keyStart = i;
    while (i < length_ && IsNameByte(text_[i])) ++i;
    if (i == keyStart) return false;
    std::string key(text_ + keyStart, i - keyStart);
    while (i < length_ && IsSpace(text_[i])) ++i;
    if (i >= length_ || text_[i] != '=') return false;
    ++i;
    while (i < length_ && IsSpace(text_[i])) ++i;
    if (i >= length_ || (text_[i] != '"' && text_[i] != '\'')) return false;
    const char quote = text_[i++];
    const void* close = std::memchr(text_ + i, quote, length_ - i);
    if (close == nullptr) return false;
    const size_t end = size_t(static_cast<const char*>(close) - text_);
    token->attributes.emplace_back(std::move(key), DecodeEntities(text_ + i, end - i));
    i = end + 1;
  }
}

}  // namespace vxm
