// The System.useCodepage switch of the running security context: loaded
// text and variables are read in the system code page instead of UTF-8.
#pragma once

namespace vxm {

class PlayerCore;

// True when the running context's global object (made on demand) has an
// object System whose useCodepage converts to true; false when any piece
// is missing.
bool IsUseCodepage(PlayerCore& player);

}  // namespace vxm
