// SecurityScope: for its lifetime, makes a security context the runtime's
// current (running) and effective context. A null context, the context
// already current, or a provisional one (content whose own movie is not
// known yet) while some context runs changes nothing.
#pragma once

#include "core/script_runtime.h"
#include "player/security_context.h"

namespace vxm {

class SecurityScope {
 public:
  SecurityScope(ScriptRuntime& rt, SecurityContext* context)
      : rt_(rt), current_(rt.currentContext), effective_(rt.effectiveContext) {
    if (context != nullptr && context != rt.currentContext &&
        !(context->provisional && rt.currentContext != nullptr)) {
      rt.currentContext = context;
      rt.effectiveContext = context;
    }
  }
  ~SecurityScope() {
    rt_.currentContext = current_;
    rt_.effectiveContext = effective_;
  }
  SecurityScope(const SecurityScope&) = delete;
  SecurityScope& operator=(const SecurityScope&) = delete;

 private:
  ScriptRuntime& rt_;
  SecurityContext* current_;
  SecurityContext* effective_;
};

}  // namespace vxm
