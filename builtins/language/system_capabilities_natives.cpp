// Table 11 (System.capabilities): Query, which the class library calls once
// and then deletes, puts the player's real capabilities on the object in
// place of the library's defaults.
#include "builtins/language/native_dispatchers.h"
#include "player/interpreter/native_call.h"
#include "core/script/script_object.h"
#include "player/capabilities.h"
#include "player/player.h"
#include "player/player_globals.h"
#include "player/movie/sprite.h"

namespace vxm {

void CapabilitiesQueryNative(NativeCall* call) {
  if (call->methodIndex != 0 || !call->thisValue.IsObject()) return;
  Player& player = *call->player;
  ScriptObject* object = call->thisValue.Object();
  CapabilitiesRecord record;
  record.version = Player::kVersionString;
  record.SetAdministratorFlags(player.globals() != nullptr ? &player.globals()->settings : nullptr);
  object->PutStringByName(player, "serverString", player.capabilitiesText());
  object->PutStringByName(player, "version", record.version);
  const struct {
    const char* name;
    uint8_t value;
  } flags[] = {
      {"hasAudio", record.hasAudio},
      {"hasStreamingAudio", record.hasStreamingAudio},
      {"hasStreamingVideo", record.hasStreamingVideo},
      {"hasEmbeddedVideo", record.hasEmbeddedVideo},
      {"hasMP3", record.hasMP3},
      {"hasAudioEncoder", record.hasAudioEncoder},
      {"hasVideoEncoder", record.hasVideoEncoder},
      {"hasAccessibility", record.hasAccessibility},
      {"hasPrinting", record.hasPrinting},
      {"hasScreenPlayback", record.hasScreenPlayback},
      {"hasScreenBroadcast", record.hasScreenBroadcast},
      {"isDebugger", record.isDebugger},
  };
  for (const auto& flag : flags) object->PutBoolByName(player, flag.name, flag.value != 0);
  object->PutStringByName(player, "playerType", record.playerType);
  object->PutBoolByName(player, "avHardwareDisable", record.avHardwareDisable != 0);
  object->PutBoolByName(player, "localFileReadDisable", record.localFileReadDisable != 0);
  object->PutBoolByName(player, "windowlessDisable", record.windowlessDisable != 0);
  Sprite* level0 = player.levelZero();
  SetPlatformCapabilityProperties(player, object, level0 != nullptr ? level0->CachedVersion() : 8);
}

}  // namespace vxm
