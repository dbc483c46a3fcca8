/*
 * Wraps the units of a script string as a char16_t view without copying them, so a view must not
 * outlive those units, and makes new strings by handing UTF-16 units to ScriptString::Make.
 */
#include "builtins/data/xml_strings.h"

#include "core/script/script_string.h"
#include "player/player_core.h"

namespace vxm {

std::u16string_view XmlUnits(ScriptString* s) {
  const uint16_t* chars = s != nullptr ? s->Chars() : nullptr;
  if (chars == nullptr) return {};
  return {reinterpret_cast<const char16_t*>(chars), s->length()};
}

ScriptString* NewXmlString(PlayerCore& player, const char16_t* units, size_t length) {
  if (length == 0) return player.emptyString();
  // An overlong text gives null too, tested before the length is narrowed to 32 bits.
  if (length >= kMaxStringUnits) return nullptr;
  // Make copies the units as bytes.
  return ScriptString::Make(player.collector(), static_cast<const uint16_t*>(static_cast<const void*>(units)),
                            uint32_t(length), false);
}

}  // namespace vxm
