// The one tokenizer of XML-like text in the player: XML documents, the HTML
// of text fields and policy files. It cuts text into tokens (elements with
// their attributes, text, the XML declaration, the DOCTYPE, CDATA), skips
// comments, decodes character references and reports the first malformed
// construct as a negative code; nesting is the caller's business. It is
// flat (no recursion), linear in the text and never reads past its end: the
// end of the given length and a 0 unit both end the input.
//
// XmlTokenizer reads narrow text (UTF-8 from movie version 6, the system code
// page below); XmlTokenizerW reads UTF-16 (script strings).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vxm {

enum XmlTokenKind : int {
  kXmlNone = 0,
  kXmlElement = 1,  // "name" or "/name" for an end tag
  kXmlText = 3,
  kXmlDeclaration = 4,  // "<?xml ... ?>" as written
  kXmlDoctype = 5,      // "<!DOCTYPE ... >" as written
  kXmlCdata = 6,        // the characters between the markers
};

// What NextToken returns.
enum XmlTokenCode : int {
  kXmlTokenRead = 0,
  kXmlEndOfInput = -1,
  kXmlOpenCdata = -2,
  kXmlOpenDeclaration = -3,
  kXmlOpenDoctype = -4,
  kXmlOpenComment = -5,
  kXmlBadElement = -6,
  kXmlOutOfMemory = -7,
  kXmlBadAttributeValue = -8,
};

// A named entity of the narrow tokenizer: one output byte for its name.
struct XmlEntity {
  unsigned char byte;
  const char* name;
};
// amp, quot, apos, lt, gt and nbsp (0xA0), compared ignoring ASCII case.
struct EntityTable {
  const XmlEntity* entries;
  size_t count;
};
const EntityTable& DefaultXmlEntityTable();

template <class Text>
struct BasicXmlToken {
  using Attribute = std::pair<Text, Text>;

  XmlTokenKind kind = kXmlNone;
  Text text;
  bool selfClosing = false;
  // In the order of the tag; the token's list order (last attribute of the
  // tag first) is the reverse.
  std::vector<Attribute> attributes;

  void Clear() {
    kind = kXmlNone;
    text.clear();
    selfClosing = false;
    attributes.clear();
  }
};

struct XmlToken : BasicXmlToken<std::string> {
  // The value of the last attribute of that name in the tag (ASCII case
  // ignored), or null.
  const std::string* FindAttribute(const char* name) const;
  // Present, and its value starts (after whitespace and a sign) with a digit.
  bool GetIntAttribute(const char* name, int32_t* out) const;
  bool GetNumberAttribute(const char* name, double* out) const;
};
using XmlTokenW = BasicXmlToken<std::u16string>;

// The version rules and switches of one tokenizer.
struct XmlTokenizerRules {
  int version = 8;           // the movie version whose rules apply
  bool useCodePage = false;  // System.useCodepage: numeric references are code-page bytes
  bool ignoreWhite = false;  // whitespace-only text between markup is dropped
  bool condenseWhite = false;  // runs of whitespace in text become one space
};

template <class Unit, class Token>
class BasicXmlTokenizer {
 public:
  BasicXmlTokenizer(const Unit* text, size_t length, const XmlTokenizerRules& rules);
  // 0 with the next token, -1 at the end, a negative code for bad input (the
  // token is then unspecified).
  int NextToken(Token* token);
  // Where the next token starts (after an error: where the bad construct does).
  size_t position() const { return size_t(at_ - text_); }
  const XmlTokenizerRules& rules() const { return rules_; }

  // Narrow text only: the named entities and the code of the text (6 the
  // system code page: token texts are converted to UTF-8 from version 6).
  const EntityTable* entities = &DefaultXmlEntityTable();
  int sourceCodePage = 0;

 private:
  using Text = decltype(Token::text);

  bool AtEnd(const Unit* p) const { return p >= end_ || *p == 0; }
  bool StartsWithNoCase(const Unit* p, const char* ascii) const;
  const Unit* SkipWhite(const Unit* p) const;
  // Decodes, converts and stores a piece; false when memory runs out.
  bool Finish(const Unit* from, const Unit* to, Text* out, bool condense);
  int ReadMarkup(Token* token, bool* skipped);
  int ReadElement(Token* token, const Unit* afterLessThan);

  const Unit* text_;
  const Unit* end_;
  const Unit* at_;
  XmlTokenizerRules rules_;
};

using XmlTokenizer = BasicXmlTokenizer<char, XmlToken>;
using XmlTokenizerW = BasicXmlTokenizer<uint16_t, XmlTokenW>;

// The in-place steps of the tokenizer, for its callers and tests.
void CondenseWhitespace(std::string* text);
void DecodeEntities(std::string* text, const EntityTable& table, int version, bool useCodePage);
void DecodeEntitiesW(std::u16string* text, bool useCodePage);

// The five characters that XML markup escapes ("&lt;" and so on), written
// into out; U+00A0 is left as it is.
void AppendXmlEscaped(std::u16string* out, const char16_t* text, size_t length);

}  // namespace vxm
