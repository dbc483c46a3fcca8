/*
 * Changes the reporting switch, the current context or the script context stack for the length of
 * a C++ block. Each guard restores the value it found, not a fixed default, so guards of one kind
 * can nest and must end in reverse order.
 */
#include "player/security/security_scopes.h"

#include "core/memory/garbage_collector.h"
#include "core/script/script_runtime.h"
#include "player/security/security_registry.h"
#include "player/display/display_list.h"
#include "player/player.h"

namespace vxm {

namespace {

SecurityContext* SystemContextOf(Player& player) {
  SecurityRegistry* registry = player.securityRegistry();
  return registry != nullptr ? registry->SystemContext() : nullptr;
}

}  // namespace

// Without a registry saved_ stays true, the switch's own default, so a registry that first appears
// during the scope is left with reporting on.
SecurityReportScope::SecurityReportScope(Player& player, bool report) : player_(player), saved_(true) {
  if (SecurityRegistry* registry = player_.securityRegistry()) {
    saved_ = registry->reportSecurity;
    registry->reportSecurity = report;
  }
}

SecurityReportScope::~SecurityReportScope() {
  if (SecurityRegistry* registry = player_.securityRegistry()) registry->reportSecurity = saved_;
}

NoSecurityScope::NoSecurityScope(ScriptRuntime& rt) : rt_(rt), saved_(rt.currentContext) { rt.currentContext = nullptr; }

NoSecurityScope::~NoSecurityScope() { rt_.currentContext = saved_; }

SystemScriptScope::SystemScriptScope(Player& player) : player_(player), scope_(player, SystemContextOf(player)) {
  if (!player_.hasDisplayList()) return;
  auto* context = new (player_.collector()) ScriptContext(&player_);
  if (context == nullptr) return;
  player_.displayList().PushScriptContext(context);
  pushed_ = context;
}

// The body runs before scope_ is destroyed, so the script context comes off before the security
// scope ends.
SystemScriptScope::~SystemScriptScope() {
  // Only the context this scope pushed comes off.
  if (pushed_ != nullptr && player_.displayList().contextTop == pushed_) player_.displayList().PopScriptContext();
}

}  // namespace vxm
