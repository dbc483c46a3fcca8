/*
 * Reads and writes settings split over two objects: PlayerCore holds the best flag and focus
 * switch, a full Player the rest. Where AsPlayer() gives null, reads fall back to defaults and
 * writes to Player fields are dropped. Setting quality by name or number goes through
 * SetPlayerQuality, which leaves recalculating the view to them.
 */
#include "player/interpreter/player_settings.h"

#include "core/base/cstring_utils.h"
#include "player/player.h"

namespace vxm {

namespace {

constexpr int32_t kDefaultQuality = 2;
constexpr int32_t kDefaultSoundBufferTime = 5;

struct QualityName {
  const char* name;
  uint8_t bits;  // quality in bits 0-1, automatic in bit 3, best in bit 4
};

constexpr QualityName kQualityNames[] = {
    {"LOW", 0x0},     {"MEDIUM", 0x1},     {"HIGH", 0x2}, {"AUTOLOW", 0x8},
    {"AUTOMEDIUM", 0x9}, {"AUTOHIGH", 0xA}, {"BEST", 0x12},
};

}  // namespace

// The stored best flag counts only at quality 2, so a lower quality masks it.
void PlayerQuality(PlayerCore& player, int32_t* quality, bool* best) {
  Player* p = player.AsPlayer();
  *quality = p != nullptr ? p->quality : kDefaultQuality;
  *best = player.bestQuality && *quality == 2;
}

void SetPlayerQuality(PlayerCore& player, int32_t quality, bool best) {
  player.bestQuality = best;
  Player* p = player.AsPlayer();
  if (p == nullptr) return;
  p->quality = quality;
  p->autoQuality = false;
}

bool SetPlayerQualityByName(PlayerCore& player, const char* name) {
  for (const QualityName& q : kQualityNames) {
    if (!StrEqualNoCase(name, q.name)) continue;
    // "BEST" is 0x12: 0x12 & 3 gives quality 2, and bit 0x10 sets best.
    SetPlayerQuality(player, q.bits & 3, (q.bits & 0x10) != 0);
    if (Player* p = player.AsPlayer()) {
      // Must follow SetPlayerQuality, which clears autoQuality.
      p->autoQuality = (q.bits & 0x8) != 0;
      p->RecalcView(2);
    }
    return true;
  }
  return false;
}

void SetPlayerHighQuality(PlayerCore& player, double value) {
  // So 1 gives high without best, 2 gives high with best.
  SetPlayerQuality(player, value == 0 ? 0 : 2, value > 1.5);
  if (Player* p = player.AsPlayer()) p->RecalcView(2);
}

int32_t PlayerSoundBufferTime(PlayerCore& player) {
  Player* p = player.AsPlayer();
  return p != nullptr ? p->soundBufferTime : kDefaultSoundBufferTime;
}

void SetPlayerSoundBufferTime(PlayerCore& player, int32_t seconds) {
  if (Player* p = player.AsPlayer()) p->soundBufferTime = seconds;
}

bool PlayerFocusRectEnabled(PlayerCore& player) { return player.focusRectEnabled; }

void SetPlayerFocusRect(PlayerCore& player, bool enabled) {
  player.focusRectEnabled = enabled;
  if (player.hasDisplayList()) player.displayList().InvalidateFocusRect(nullptr);
}

}  // namespace vxm
