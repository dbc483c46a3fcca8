// The CSS subset of style sheets: rules of up to 16 selectors with
// property declarations (names in camel case, values as written), the
// font-family list and "#RRGGBB" colours. Pure text work; the StyleSheet
// natives turn the results into script objects.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vxm {

struct CssSelector {
  std::string name;
  std::vector<std::pair<std::string, std::string>> properties;  // in first-set order
};

// Selectors in order of first appearance; a rule that repeats a selector
// starts it afresh in its old place. False on a syntax error (out then
// holds what was read before it). Comments between declarations are
// skipped from version 8 only.
bool ParseCss(const char* text, size_t length, int version, std::vector<CssSelector>* out);

// font-family text as a comma-joined list, generic names mapped to the
// device font names "_sans", "_serif" and "_typewriter".
std::string NormalizeFontFamily(const char* text);

// "#" and exactly six hexadecimal digits: *rgb gets their value.
bool ParseCssColor(const char* text, uint32_t* rgb);

}  // namespace vxm
