// Script strings as the XML classes read and make them: UTF-16 views and
// new strings from UTF-16 text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vxm {

class PlayerCore;
class ScriptString;

// The units of a string (empty for null or when it cannot be flattened).
std::u16string_view XmlUnits(ScriptString* s);
// A new string (the empty string for no units); null without memory.
ScriptString* NewXmlString(PlayerCore& player, const char16_t* units, size_t length);
inline ScriptString* NewXmlString(PlayerCore& player, std::u16string_view text) {
  return NewXmlString(player, text.data(), text.size());
}

}  // namespace vxm
