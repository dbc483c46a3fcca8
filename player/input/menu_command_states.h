// The states of the host's menu commands, as the player reports them: an
// enabled and a checked flag for each of the 19 commands, in the host's
// order (view, zoom and quality, playback, text editing, printing).
#pragma once

#include <cstdint>

namespace vxm {

enum MenuCommand : int {
  kCommandShowAll = 0,
  kCommandZoomIn = 1,
  kCommandZoomOut = 2,
  kCommandActualSize = 3,
  kCommandQualityHigh = 4,
  kCommandQualityLow = 5,
  kCommandQualityMedium = 6,
  kCommandPlay = 7,
  kCommandRewind = 8,
  kCommandForward = 9,
  kCommandBack = 10,
  kCommandLoop = 11,
  kCommandReserved = 12,
  kCommandCut = 13,
  kCommandCopy = 14,
  kCommandPaste = 15,
  kCommandDelete = 16,
  kCommandSelectAll = 17,
  kCommandPrint = 18,
  kMenuCommandCount = 19,
};

struct MenuCommandStates {
  struct State {
    int32_t enabled = 0;
    int32_t checked = 0;
  };
  State commands[kMenuCommandCount];
};

}  // namespace vxm
