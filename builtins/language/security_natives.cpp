// Table 12: System.security — allowDomain, allowInsecureDomain,
// loadPolicyFile, the settings site's chooseLocalVxmPath and escapeDomain,
// and the sandboxType getter.
#include <cstring>
#include <string>

#include "builtins/language/native_dispatchers.h"
#include "core/script/conversions.h"
#include "player/interpreter/native_call.h"
#include "core/memory/mem_alloc.h"
#include "player/security/movie_security.h"
#include "player/security/policy_loader.h"
#include "player/security/security_registry.h"
#include "net/url_variables.h"
#include "player/player.h"
#include "core/script/security_context.h"

namespace vxm {

namespace {

enum SecurityMethod : int32_t {
  kAllowDomain = 0,
  kAllowInsecureDomain = 1,
  kLoadPolicyFile = 2,
  kChooseLocalPath = 3,
  kEscapeDomain = 4,
  kSandboxTypeGetter = 5,
};

std::string ArgumentText(Player& player, ScriptValue value) {
  char* text = ValueToCString(player, value);
  std::string out = text != nullptr ? text : "";
  MemFree(text);
  return out;
}

// Every byte but ASCII letters and digits as %XX.
bool IsSystemContext(const SecurityContext* context) { return context != nullptr && context->system; }

void AllowDomains(NativeCall* call, bool insecureCall) {
  Player& player = *call->player;
  SecurityContext* effective = player.effectiveContext;
  const bool insecure =
      insecureCall || effective == nullptr || (effective->version < 7 && !IsSystemContext(effective));
  SecurityRegistry* registry = player.securityRegistry();
  SecurityContextRecord* record = RecordOf(effective);
  bool gaveText = false;
  for (int32_t i = 0; i < call->argc; ++i) {
    const std::string text = ArgumentText(player, call->argv[i]);
    if (text.empty()) continue;
    gaveText = true;
    if (registry != nullptr && record != nullptr) registry->AllowDomain(record, text.c_str(), insecure);
  }
  call->result.SetBool(gaveText);
}

}  // namespace

void SecurityNatives(NativeCall* call) {
  Player& player = *call->player;
  switch (call->methodIndex) {
    case kAllowDomain:
    case kAllowInsecureDomain:
      AllowDomains(call, call->methodIndex == kAllowInsecureDomain);
      return;
    case kLoadPolicyFile: {
      std::string text = call->argc > 0 ? ArgumentText(player, call->argv[0]) : std::string();
      if (text.empty()) {
        call->result.SetBool(false);
        return;
      }
      if (text.find(':') == std::string::npos) text = "http://" + text;
      if (PolicyLoader* loader = player.policyLoader()) loader->LoadPolicyFile(text.c_str(), player.effectiveContext);
      call->result.SetBool(true);
      return;
    }
    case kChooseLocalPath: {
      if (!IsSystemContext(player.currentContext) || call->argc < 1) return;
      const int32_t mode = ValueToInt32(player, call->argv[0]);
      std::string filter;
      if (call->argc > 1) {
        filter = ArgumentText(player, call->argv[1]);
        if (filter == "null" || filter == "undefined") filter.clear();
      }
      const bool wasPending = player.platformDialogPending;
      player.platformDialogPending = true;
      const uintptr_t filterText = filter.empty() ? 0 : reinterpret_cast<uintptr_t>(filter.c_str());
      const int chosen = mode != 0 ? player.BrowseForFile(uintptr_t(mode), filterText, 0, 0, 0, 0)
                                   : player.BrowseForFolder(filterText, 0, 0, 0, 0, 0);
      player.platformDialogPending = wasPending;
      call->result.SetNumber(player, double(chosen));
      return;
    }
    case kEscapeDomain: {
      if (!IsSystemContext(player.currentContext) || call->argc < 1) return;
      const std::string text = ArgumentText(player, call->argv[0]);
      std::string out;
      size_t rest = 0;
      for (const char* prefix : {"https:", "http:"}) {
        const size_t n = std::strlen(prefix);
        if (text.compare(0, n, prefix) == 0) {
          out = prefix;
          rest = n;
          break;
        }
      }
      out += EscapeAllButAlphanumerics(text.c_str() + rest);
      call->result.SetStringCopy(player, out.c_str(), player.GetCurrentVersion());
      return;
    }
    case kSandboxTypeGetter: {
      const SecurityContext* current = player.currentContext;
      if (current == nullptr) return;
      const SecurityContextRecord* record = RecordOf(current);
      const char* name = SandboxTypeName(record != nullptr ? record->SandboxType() : int32_t(current->sandboxType));
      if (name != nullptr) call->result.SetStringCopy(player, name, player.GetCurrentVersion());
      return;
    }
    default:
      return;
  }
}

}  // namespace vxm
