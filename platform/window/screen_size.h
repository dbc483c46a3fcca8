// The size of the primary screen in pixels, as the display system reports
// it; without a display (headless runs) the size of the offscreen display.
#pragma once

namespace vxm {

// False (and 0 x 0) when no display, not even the offscreen one, answers.
bool GetPrimaryScreenSize(int* width, int* height);

}  // namespace vxm
