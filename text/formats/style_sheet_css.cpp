/*
 * Parses style sheet text into selectors with their properties, and turns font-family and colour
 * values into the player's forms. ParseCss moves one CssReader forward through the text without
 * backing up. For each rule it first gathers the positions of its selectors in the output list,
 * then writes each declaration to all of them as soon as it is read. Results therefore build up in
 * the caller's vector, and a syntax error leaves the earlier ones there. The font and colour
 * functions share no state with the parser and need zero-terminated text, while ParseCss goes by
 * length.
 */
#include "text/formats/style_sheet_css.h"

#include <cstring>

#include "core/base/cstring_utils.h"

namespace vxm {
namespace {

constexpr int kMaxSelectorsPerRule = 16;

bool IsCssWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

class CssReader {
 public:
  CssReader(const char* text, size_t length) : p_(text), end_(text + length) {}

  bool AtEnd() const { return p_ >= end_; }
  // Gives 0 at the end, so callers can compare with a delimiter without a separate end test.
  char Peek() const { return p_ < end_ ? *p_ : 0; }
  // Has no bounds check: call it after Peek has matched a character.
  void Next() { ++p_; }
  const char* At() const { return p_; }

  void SkipWhite() {
    while (p_ < end_ && IsCssWhite(*p_)) ++p_;
  }
  // White space and comments; an unterminated comment runs to the end.
  void Skip() {
    while (true) {
      SkipWhite();
      if (end_ - p_ < 2 || p_[0] != '/' || p_[1] != '*') return;
      p_ += 2;
      while (p_ < end_ && !(p_[0] == '*' && end_ - p_ >= 2 && p_[1] == '/')) ++p_;
      p_ = p_ < end_ ? p_ + 2 : end_;
    }
  }
  // Bytes up to (not including) the first stop byte or white space.
  std::string ReadUntil(const char* stops, bool stopAtWhite) {
    // strchr also matches the terminating zero of stops, so a zero byte in the text ends the read
    // too.
    const char* start = p_;
    while (p_ < end_ && !(stopAtWhite && IsCssWhite(*p_)) && std::strchr(stops, *p_) == nullptr) ++p_;
    return std::string(start, size_t(p_ - start));
  }

 private:
  const char* p_;
  const char* end_;
};

// font-family becomes fontFamily; a final hyphen stays.
std::string CamelCase(const std::string& name) {
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    // The hyphen is dropped and the character after it is taken whatever it is, so "a--b" gives
    // "a-b".
    if (name[i] == '-' && i + 1 < name.size()) {
      const char c = name[++i];
      out += (c >= 'a' && c <= 'z') ? char(c - 32) : c;
    } else {
      out += name[i];
    }
  }
  return out;
}

// Returns an index, not a pointer, because a later push_back may move the elements.
size_t FindOrStart(std::vector<CssSelector>* out, const std::string& name) {
  for (size_t i = 0; i < out->size(); ++i) {
    if ((*out)[i].name == name) {
      (*out)[i].properties.clear();
      return i;
    }
  }
  out->push_back(CssSelector{name, {}});
  return out->size() - 1;
}

// The last value wins but the first position stays: setting color, size, then color again leaves
// color ahead of size.
void SetProperty(CssSelector* selector, const std::string& name, const std::string& value) {
  for (auto& [key, old] : selector->properties) {
    if (key == name) {
      old = value;
      return;
    }
  }
  selector->properties.emplace_back(name, value);
}

}  // namespace

bool ParseCss(const char* text, size_t length, int version, std::vector<CssSelector>* out) {
  out->clear();
  if (text == nullptr) return true;
  CssReader r(text, length);
  while (!r.AtEnd()) {
    std::vector<size_t> rule;
    int selectors = 0;
    while (true) {
      r.Skip();
      const std::string name = r.ReadUntil("{,", true);
      // The text may end here when no name was read, as after the last rule; a lone "h1" is an
      // error.
      if (r.AtEnd()) return name.empty();
      // Repeated names count too: sixteen pass and the seventeenth fails.
      if (selectors++ >= kMaxSelectorsPerRule) return false;
      const size_t index = FindOrStart(out, name);
      bool known = false;
      for (size_t k : rule) known = known || k == index;
      if (!known) rule.push_back(index);
      r.Skip();
      if (r.Peek() == '{') {
        r.Next();
        break;
      }
      // A blank does not join selectors, so "p a {" fails here, with "p" already entered in out.
      if (r.Peek() != ',') return false;
      r.Next();
    }
    while (true) {
      if (r.Peek() == '}') break;
      if (version >= 8) {
        // Version 8 looks for '}' again after skipping, so "a { }" is accepted as an empty rule.
        r.Skip();
        if (r.Peek() == '}') break;
      } else {
        r.SkipWhite();
      }
      if (r.AtEnd()) return false;
      const char* nameStart = r.At();
      r.ReadUntil(":", true);
      r.Skip();
      if (r.Peek() != ':') return false;
      const std::string name = CamelCase(std::string(nameStart, size_t(r.At() - nameStart)));
      r.Next();
      r.Skip();
      // Blanks, commas and colons belong to the value; a line break ends it just as ';' does.
      const std::string value = r.ReadUntil("};\n\r", false);
      if (r.AtEnd()) return false;
      if (r.Peek() == ';') {
        r.Next();
        r.Skip();
      }
      for (size_t k : rule) SetProperty(&(*out)[k], name, value);
    }
    r.Next();  // the '}'
  }
  return true;
}

std::string NormalizeFontFamily(const char* text) {
  std::string out;
  if (text == nullptr) return out;
  const char* p = text;
  auto add = [&](std::string entry) {
    if (StrEqualNoCase(entry.c_str(), "sans-serif")) entry = "_sans";
    else if (StrEqualNoCase(entry.c_str(), "serif")) entry = "_serif";
    else if (StrEqualNoCase(entry.c_str(), "mono")) entry = "_typewriter";
    if (!out.empty()) out += ',';
    out += entry;
  };
  while (true) {
    while (IsCssWhite(*p)) ++p;
    if (*p == 0) break;
    if (*p == '"') {
      const char* start = ++p;
      while (*p != 0 && *p != '"') ++p;
      if (p > start) add(std::string(start, size_t(p - start)));
      if (*p == 0) break;
      ++p;
      while (IsCssWhite(*p)) ++p;
      if (*p == 0) break;
      // Anything but a comma after a closing quote ends the list, keeping the entries found so
      // far.
      if (*p != ',') break;
      ++p;
    } else {
      const char* start = p;
      while (*p != 0 && *p != ',') ++p;
      add(std::string(start, size_t(p - start)));
      if (*p == 0) break;
      ++p;
    }
  }
  return out;
}

// Writes *rgb after the last check, so a failed call leaves it alone; "#FF8000" gives 0xFF8000.
bool ParseCssColor(const char* text, uint32_t* rgb) {
  if (text == nullptr || text[0] != '#') return false;
  uint32_t value = 0;
  for (int i = 1; i <= 6; ++i) {
    const int digit = HexDigitValue(static_cast<unsigned char>(text[i]));
    if (digit < 0) return false;
    value = value << 4 | uint32_t(digit);
  }
  if (text[7] != 0) return false;
  *rgb = value;
  return true;
}

}  // namespace vxm
