#include "core/interpreter/scope_chain.h"

#include "core/member_lookup.h"
#include "core/scope_link.h"
#include "player/action_queue.h"
#include "player/player.h"

namespace vxm {

ScopeLink* GetScopeChain(Player& player) {
  ScriptContext* context = player.displayList().contextTop;
  return context != nullptr ? context->scopeChain : nullptr;
}

int LookupScopeVariable(Player& player, ScriptValue name, ScriptValue* out, ScriptObject** foundOn) {
  int steps = 0;
  for (ScopeLink* link = GetScopeChain(player); link != nullptr && steps < kMaxScopeLinks;
       link = link->next(), ++steps) {
    ScriptObject* object = link->GetObject(player);
    if (object == nullptr) continue;
    if (GetMemberForTarget(player, object, name, out, kLookupResolve, nullptr) == 1) {
      if (foundOn != nullptr) *foundOn = object;
      return 1;
    }
  }
  return 0;
}

}  // namespace vxm
