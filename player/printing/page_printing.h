// Pages of display objects on a printer, as one bitmap or as vectors, and
// the pages of the script print job (the PrintJob class).
#pragma once

#include <cstdint>

#include "core/base/geometry.h"

namespace vxm {

class DisplayObject;
class Player;
class PrintDevice;
class TimelineThread;
struct PrintTarget;

// The printed area (twips, in the object's parent's coordinates) drawn on
// the page {0, width, 0, height} of the printer as one bitmap.
void PrintObjectAsBitmap(Player& player, DisplayObject* shown, PrintDevice* printer, const SRect& area,
                         const SRect& page);
// The same as paths, fills and clips on the printer; `device` is the page in
// device units.
void PrintObjectAsVectors(Player& player, DisplayObject* shown, PrintDevice* printer, const SRect& area,
                          const SRect& page, const SRect& device);

// The script print job: the dialog and the printer (false when cancelled or
// failed; the job is then finished), and a page of a clip: its area (twips,
// the clip's coordinates; null for its frame rectangle or bounds) at frame
// (-1 the current one), as a bitmap or as vectors. False when the page
// failed (the job is then finished).
bool StartPrintJob(Player& player);
bool AddPrintJobPage(Player& player, TimelineThread* clip, const SRect* area, bool asBitmap, int32_t frame);
// The clip a job prints (null when it is gone).
TimelineThread* PrintedClip(Player& player, PrintTarget* target);

}  // namespace vxm
