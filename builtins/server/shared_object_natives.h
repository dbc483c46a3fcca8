// Native table 2106: the SharedObject methods (connect 0, send 1, flush 2,
// close 3, getSize 4, setFps 5, clear 6) and the class functions behind
// getLocal (lookup 202, create 204), getRemote (203, 205), deleteAll (206)
// and getDiskUsage (207).
#pragma once

namespace vxm {

struct NativeCall;

void SharedObjectNatives(NativeCall* call);

}  // namespace vxm
