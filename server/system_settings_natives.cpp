#include "server/system_settings_natives.h"

#include "core/script/conversions.h"
#include "player/interpreter/native_call.h"
#include "player/movie/sprite.h"
#include "player/player.h"
#include "player/security/movie_security.h"
#include "player/security/security_registry.h"
#include "server/storage_services.h"

namespace vxm {
namespace {

enum SystemSettingsMethod { kShowSettings = 0, kExactSettingsGet = 1, kExactSettingsSet = 2 };

// The security record of the level-0 movie.
SecurityContextRecord* RootRecord(Player& player) {
  Sprite* root = player.levelZero();
  return root != nullptr ? RecordOf(&root->security) : nullptr;
}

void ShowSettings(NativeCall* call) {
  Player& player = *call->player;
  const int32_t panel = call->argc > 0 ? ValueToInt32(player, call->argv[0]) : -1;
  StorageServices* services = StorageServices::Of(player);
  if (services == nullptr) return;
  if (panel == -2) {
    // The camera and microphone question: only a denied answer of this run
    // is asked again, and no camera or microphone exists to ask for.
    call->result.SetBool(false);
    return;
  }
  services->settings.OpenSettings(panel >= 0 && panel <= 4 ? panel : -1);
}

}  // namespace

void SystemSettingsNatives(NativeCall* call) {
  Player& player = *call->player;
  switch (call->methodIndex) {
    case kShowSettings:
      return ShowSettings(call);
    case kExactSettingsGet:
      if (SecurityContextRecord* root = RootRecord(player)) call->result.SetBool(root->GetExactSettings());
      return;
    case kExactSettingsSet:
      if (SecurityContextRecord* root = RootRecord(player)) {
        root->SetExactSettings(call->argc > 0 && ToBoolean(player, call->argv[0]));
      }
      return;
    default:
      return;
  }
}

}  // namespace vxm
