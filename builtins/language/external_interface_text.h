// The text forms of ExternalInterface: XML escaping of values for the host
// and the double-quote escaping of script strings.
#pragma once

#include <string>

namespace vxm {

// '"', '&', '\'', '<' and '>' as their XML entities; other bytes as they are.
std::string EscapeXmlText(const std::string& text);
// The five entities (case-sensitive) back to their characters; any other
// '&' stays.
std::string UnescapeXmlText(const std::string& text);
// A backslash before each double quote; nothing else changes (a host
// bridge must quote backslashes, line breaks and U+2028/9 itself).
std::string JsQuoteText(const std::string& text);

}  // namespace vxm
