// Scope guards beside SecurityScope: each saves one piece of the player's
// security state when it is made and puts it back when it goes.
#pragma once

#include "core/script/security_scope.h"

namespace vxm {

class Player;
class ScriptContext;
class ScriptRuntime;

// A flag of the player (a byte the player starts with set) held at a
// value for the scope's lifetime.
class PlayerFlagScope {
 public:
  PlayerFlagScope(bool* flag, bool value) : flag_(flag), saved_(flag != nullptr && *flag) {
    if (flag_ != nullptr) *flag_ = value;
  }
  ~PlayerFlagScope() {
    if (flag_ != nullptr) *flag_ = saved_;
  }
  PlayerFlagScope(const PlayerFlagScope&) = delete;
  PlayerFlagScope& operator=(const PlayerFlagScope&) = delete;

 private:
  bool* flag_;
  bool saved_;
};

// The reporting switch that allows local-security warnings, held at a
// value (off: refusals inside the scope warn nobody).
class SecurityReportScope {
 public:
  SecurityReportScope(Player& player, bool report);
  ~SecurityReportScope();
  SecurityReportScope(const SecurityReportScope&) = delete;
  SecurityReportScope& operator=(const SecurityReportScope&) = delete;

 private:
  Player& player_;
  bool saved_;
};

// No current context for the scope's lifetime (the effective one stays).
class NoSecurityScope {
 public:
  explicit NoSecurityScope(ScriptRuntime& rt);
  ~NoSecurityScope();
  NoSecurityScope(const NoSecurityScope&) = delete;
  NoSecurityScope& operator=(const NoSecurityScope&) = delete;

 private:
  ScriptRuntime& rt_;
  SecurityContext* saved_;
};

// The settings site's system context, with a fresh script context pushed
// on the player so that natives can run script code; both go at the end.
class SystemScriptScope {
 public:
  explicit SystemScriptScope(Player& player);
  ~SystemScriptScope();
  SystemScriptScope(const SystemScriptScope&) = delete;
  SystemScriptScope& operator=(const SystemScriptScope&) = delete;

 private:
  Player& player_;
  SecurityScope scope_;
  ScriptContext* pushed_ = nullptr;
};

}  // namespace vxm
