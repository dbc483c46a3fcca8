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
// case; false (nothing changed) for any other name.
bool SetPlayerQualityByName(PlayerCore& player, const char* name);
// _highquality: 2 best, 1 high, anything else low.
void SetPlayerHighQuality(PlayerCore& player, int32_t value);

int32_t PlayerSoundBufferTime(PlayerCore& player);
void SetPlayerSoundBufferTime(PlayerCore& player, int32_t seconds);

bool PlayerFocusRectEnabled(PlayerCore& player);

}  // namespace vxm
