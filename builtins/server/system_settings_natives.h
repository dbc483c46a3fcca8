// Native table 2107: System.showSettings (0) and the exactSettings accessor
// (1 getter, 2 setter).
#pragma once

namespace vxm {

struct NativeCall;

void SystemSettingsNatives(NativeCall* call);

}  // namespace vxm
