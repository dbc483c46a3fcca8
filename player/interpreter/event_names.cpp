/*
 * Maps event indexes to interned names and back; the search takes its candidates from
 * GetEventName, so both directions share one numbering.
 */
#include "player/interpreter/event_names.h"

#include "core/script/script_string.h"
#include "player/player.h"

namespace vxm {

ScriptValue GetEventName(const Player& player, int index) {
  if (index < 0 || index >= kEventNameCount) return ScriptValue::Undefined();
  if (index == kKeyPressEvent) return player.emptyName();
  // The well-known names have no entry for the key press, so later events move down one: index 18
  // reads kNameOnLoad + 17.
  int offset = index < kKeyPressEvent ? index : index - 1;
  return player.wellKnownName(static_cast<Player::WellKnownName>(Player::kNameOnLoad + offset));
}

int FindEventName(const Player& player, ScriptValue name) {
  name = name.LookThrough();
  if (!name.IsName()) return -1;
  bool exact = player.caseSensitive();
  for (int i = 0; i < kEventNameCount; ++i) {
    if (i == kKeyPressEvent) continue;
    ScriptValue candidate = GetEventName(player, i);
    if (candidate.word == name.word) return i;
    // Without the null test, two names that both lack a twin would match.
    if (!exact && candidate.String()->twin() != nullptr && candidate.String()->twin() == name.String()->twin()) return i;
  }
  return -1;
}

}  // namespace vxm
