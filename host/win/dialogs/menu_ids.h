// The command ids of the frame menu, the three context menus and the
// accelerators.
#pragma once

#include <cstdint>

namespace vxm {

// Numbers that tie a menu item or accelerator to its command; RunPlayerMenuCommand switches on
// them, and some ranges are used in arithmetic.
enum MenuId : uint32_t {
  kMenuIdNone = 0,
  kMenuIdOpen = 20002,
  kMenuIdExit = 20007,
  kMenuIdAbout = 20017,
  kMenuIdRewind = 20025,
  kMenuIdZoomOut = 20030,
  kMenuIdZoomInCentre = 20033,
  kMenuIdShowAll = 20034,
  // Low, medium and high must stay consecutive, since the quality is the distance from this id.
  kMenuIdQualityLow = 20035,
  kMenuIdQualityMedium = 20036,
  kMenuIdQualityHigh = 20037,
  kMenuIdPlay = 20039,
  kMenuIdForward = 20040,
  kMenuIdBack = 20041,
  kMenuIdZoomIn = 20042,
  kMenuIdLoop = 20043,
  kMenuIdAboutPlayer = 20044,
  kMenuIdActualSize = 20046,
  kMenuIdCreateProjector = 20047,
  kMenuIdFullScreen = 20048,
  kMenuIdLeaveFullScreen = 20050,
  kMenuIdClose = 20051,
  kMenuIdPrint = 20054,
  kMenuIdSettings = 20058,
  // The range up to kMenuIdLastCustom holds 30 ids, and separators between custom items use up
  // numbers too.
  kMenuIdFirstCustom = 20059,
  kMenuIdLastCustom = 20088,
  kMenuIdFirstRecent = 20092,
  kMenuIdLastRecent = 20100,
  kMenuIdRecentSeparator = 20101,
  kMenuIdDelete = 57632,
  kMenuIdCopy = 57634,
  kMenuIdCut = 57635,
  kMenuIdPaste = 57637,
  kMenuIdSelectAll = 57642,
  kMenuIdOpenLink = 57645,
  kMenuIdCopyLink = 57647,
};

}  // namespace vxm
