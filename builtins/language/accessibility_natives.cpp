// Table 1999 (Accessibility): no assistive technology is ever active here;
// sendEvent and updateProperties have nothing to tell.
#include "builtins/language/native_dispatchers.h"
#include "player/interpreter/native_call.h"

namespace vxm {

void AccessibilityNatives(NativeCall* call) {
  if (call->methodIndex == 0) call->result.SetBool(false);
}

}  // namespace vxm
