/*
 * Dispatches script settings calls on the method index, either to a settings panel request or to a
 * flag held in the level-0 movie's security record. The panel path goes through the player's
 * storage services, while the getter and setter share one record lookup. When the services or the
 * record are absent, the call ends with its result left as it was.
 */
#include "builtins/server/system_settings_natives.h"

#include "core/script/conversions.h"
#include "core/script/script_object.h"
#include "player/interpreter/native_call.h"
#include "player/movie/sprite.h"
#include "player/player.h"
#include "player/timeline/timeline_thread.h"
#include "player/security/movie_security.h"
#include "player/security/security_registry.h"
#include "server/settings/storage_services.h"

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
    // is asked again, for the calling clip's movie.
    SettingsManager& settings = services->settings;
    bool asked = false;
    // Only state 2 leads to a new question. The stored answer is dropped before IsCaptureDenied
    // runs, and the state is read again afterwards: 1 gives true, while another starting state
    // gives false at once.
    if (settings.privacyState() == 2) {
      settings.ForgetPrivacyAnswer();
      ScriptObject* clip = call->target != nullptr ? call->target->scriptObject : nullptr;
      SecurityContext* context = clip != nullptr ? clip->securityContext() : player.currentContext;
      settings.IsCaptureDenied(context, true);
      asked = settings.privacyState() == 1;
    }
    call->result.SetBool(asked);
    return;
  }
  // Panels 0 to 4 pass through; 7, -5 or a missing argument all become -1.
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
        // A call without an argument stores false.
        root->SetExactSettings(call->argc > 0 && ToBoolean(player, call->argv[0]));
      }
      return;
    default:
      return;
  }
}

}  // namespace vxm
