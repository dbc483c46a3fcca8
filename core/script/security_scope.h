// SecurityScope: for its lifetime, makes a security context the runtime's
// current (running) and effective context. A null context, the context
// already current, or a provisional one (content whose own movie is not
// known yet) while some context runs changes nothing.
//
// A clone of a context entered while a context of the same domain runs
// (and the global object is not being built) does not take over the
// effective context: from version 7 of the running context nothing
// changes; below it the clone runs, but effective stays the running one.
#pragma once

#include "core/script/script_runtime.h"
#include "core/script/security_context.h"

namespace vxm {

class SecurityScope {
 public:
  SecurityScope(ScriptRuntime& rt, SecurityContext* context) : rt_(rt) {
    SecurityContext* running = rt.currentContext;
    if (context == nullptr || context == running || (context->provisional && running != nullptr)) return;
    SecurityContext* effective = context;
    if (context->derived && !rt.bindingLibrary && running != nullptr && context->domain != nullptr &&
        context->domain == running->domain) {
      if (running->version >= 7) return;
      effective = running;
    }
    current_ = running;
    effective_ = rt.effectiveContext;
    switched_ = true;
    rt.currentContext = context;
    rt.effectiveContext = effective;
  }
  ~SecurityScope() {
    if (!switched_) return;
    rt_.currentContext = current_;
    rt_.effectiveContext = effective_;
  }
  SecurityScope(const SecurityScope&) = delete;
  SecurityScope& operator=(const SecurityScope&) = delete;

 private:
  ScriptRuntime& rt_;
  SecurityContext* current_ = nullptr;
  SecurityContext* effective_ = nullptr;
  bool switched_ = false;
};

}  // namespace vxm
