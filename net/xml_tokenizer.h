// A bounded tokenizer of XML text: elements (start, end with a '/' before
// the name, self-closing), text, declarations, DOCTYPEs and CDATA; comments
// are skipped. Used by the policy-file reader; it never reads past the text
// and refuses what it cannot close.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace vxm {

enum XmlTokenKind : int {
  kXmlElement = 1,
  kXmlText = 3,
  kXmlDeclaration = 4,
  kXmlDoctype = 5,
  kXmlCdata = 6,
};

struct XmlToken {
  XmlTokenKind kind = kXmlText;
  std::string name;  // element name ("/name" for an end tag); text of other kinds
  bool selfClosing = false;
  std::vector<std::pair<std::string, std::string>> attributes;

  void Clear();
  // The attribute's value (name compared ignoring ASCII case), or null.
  const std::string* FindAttribute(const char* attributeName) const;
};

enum XmlStatus : int {
  kXmlOk = 0,
  kXmlEnd = 1,
  kXmlError = 2,
};

class XmlTokenizer {
 public:
  // The text is not copied; it must outlive the tokenizer. ignoreWhite
  // drops text tokens made only of spaces, tabs, CR and LF.
  XmlTokenizer(const char* text, size_t length, bool ignoreWhite);
  // kXmlOk with the next token, kXmlEnd at the end, kXmlError on bad input.
  XmlStatus NextToken(XmlToken* token);
  // Where the next token starts (after an error: where the bad one did).
  size_t position() const { return at_; }

 private:
  bool ReadElement(XmlToken* token);
  bool ReadText(XmlToken* token);
  bool Find(const char* marker, size_t* at) const;

  const char* text_;
  size_t length_;
  size_t at_ = 0;
  bool ignoreWhite_;
};

}  // namespace vxm
