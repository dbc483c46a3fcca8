/*
 * Looks up System.useCodepage step by step from the global object.
 */
#include "player/actions/use_codepage.h"

#include "core/script/conversions.h"
#include "core/script/member_lookup.h"
#include "player/player_core.h"

namespace vxm {

// Nothing is cached: each call repeats both lookups, so a script's change to the switch counts
// from the next call on.
bool IsUseCodepage(PlayerCore& player) {
  ScriptObject* global = player.GetGlobalObject(true);
  if (global == nullptr) return false;
  ScriptValue system = ScriptValue::Undefined();
  if (GetMemberByCName(player, global, "System", &system, 0, nullptr) == 0) return false;
  system = system.LookThrough();
  if (!system.IsObject()) return false;
  ScriptValue flag = ScriptValue::Undefined();
  if (GetMemberByCName(player, system.Object(), "useCodepage", &flag, 0, nullptr) == 0) return false;
  return ToBoolean(player, flag);
}

}  // namespace vxm
