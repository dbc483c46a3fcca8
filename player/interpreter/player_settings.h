// The player-wide values behind some clip properties and actions: render
// quality and its names, the sound buffer time and the global focus
// rectangle switch. A bare player core has the construction defaults.
#pragma once

#include <cstdint>

namespace vxm {

class PlayerCore;

// Quality 0 low, 1 medium, 2 high; best with quality 2 shows as "BEST".
void PlayerQuality(PlayerCore& player, int32_t* quality, bool* best);
// Sets quality and best flag; automatic quality goes off.
void SetPlayerQuality(PlayerCore& player, int32_t quality, bool best);
// "LOW", "MEDIUM", "HIGH", "AUTOLOW", "AUTOMEDIUM", "AUTOHIGH", "BEST" in any
// case, then the view is recalculated; false (nothing changed) for any other
// name.
bool SetPlayerQualityByName(PlayerCore& player, const char* name);
// _highquality: 0 low, anything else high; best above 1.5. The view is
// recomputed.
void SetPlayerHighQuality(PlayerCore& player, double value);

int32_t PlayerSoundBufferTime(PlayerCore& player);
void SetPlayerSoundBufferTime(PlayerCore& player, int32_t seconds);

bool PlayerFocusRectEnabled(PlayerCore& player);
// The global _focusrect switch; the focus rectangle is redrawn.
void SetPlayerFocusRect(PlayerCore& player, bool enabled);

}  // namespace vxm
