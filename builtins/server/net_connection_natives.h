// Table 2100: NetConnection's connect, close, call and addHeader, and its
// constructor (200).
#pragma once

namespace vxm {

struct NativeCall;

void NetConnectionNatives(NativeCall* call);

}  // namespace vxm
