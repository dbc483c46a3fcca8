#include "server/settings/settings_dialog.h"

#include "core/base/cstring_utils.h"
#include "core/base/matrix.h"
#include "core/memory/mem_alloc.h"
#include "core/script/script_object.h"
#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/interpreter/native_call.h"
#include "player/movie/sprite.h"
#include "player/player.h"
#include "player/player_globals.h"
#include "player/security/movie_security.h"
#include "player/security/security_registry.h"
#include "player/security/security_scopes.h"
#include "server/amf/script_method_call.h"
#include "server/settings/storage_services.h"

namespace vxm {
namespace {

// AlertResponse (answer): the dialog's answers, each taking effect as it is
// given (an answer that ends the request closes the dialog at the next
// frame); "layout" places it again, and a query object is answered on the spot.
void AlertResponseNative(NativeCall* call) {
  Player& player = *call->player;
  StorageServices* services = StorageServices::Of(player);
  if (services == nullptr || call->argc < 1) return;
  if (call->argv[0].IsObject() && services->settings.AnswerDialogQuery(call->argv[0].Object())) return;
  const std::string answer = ScriptValueText(player, call->argv[0]);
  if (StrEqualNoCase(answer.c_str(), "layout")) return LayoutSettingsDialog(player);
  services->settings.AnswerShownRequest(answer);
}

}  // namespace

bool SettingsDialogOrigin(Player& player, int32_t* x, int32_t* y) {
  SRect client{};
  player.GetClientRect(&client);
  *x = (client.xmax - client.xmin - kSettingsDialogWidth) / 2;
  *y = (client.ymax - client.ymin - kSettingsDialogHeight) / 2;
  return *x >= 0 && *y >= 0;
}

Sprite* ShowSettingsDialog(Player& player, ScriptObject* inputState) {
  CloseSettingsDialog(player);
  Sprite* level = player.GetOrCreateLevel(kSettingsDialogLevel, false, true);
  if (level == nullptr || level->scriptObject == nullptr) return nullptr;
  PlayerGlobals* globals = player.globals();
  const char* site = globals != nullptr && globals->settingsSiteUrl != nullptr ? globals->settingsSiteUrl : "";
  MemFree(level->url);
  level->url = StrDup(site);
  ScriptObject* clip = level->scriptObject;
  clip->PutByName(player, "inputState", ScriptValue::Tagged(inputState, kTagObject), 0);
  ScriptObject* function = NewScriptObject(player, 4);
  if (function == nullptr) return nullptr;
  function->SetNativeDispatcher(&AlertResponseNative);
  clip->PutByName(player, "AlertResponse", ScriptValue::Tagged(function, kTagObject), 0);
  if (!level->PushMovieBytes(kSettingsDialogMovie, kSettingsDialogMovieSize) || !level->headerRead) {
    CloseSettingsDialog(player);
    return nullptr;
  }
  // The dialog runs in the system context, and its own controls share it:
  // its script reaches and changes them.
  SecurityRegistry* registry = player.securityRegistry();
  if (SecurityContextRecord* system = registry != nullptr ? registry->SystemContext() : nullptr) {
    BindContext(&level->security, system);
    clip->SetSecurityContext(&level->security);
    clip->SetEffectiveContext(&level->security);
  }
  LayoutSettingsDialog(player);
  level->GotoFrame(0, false);
  return level;
}

void LayoutSettingsDialog(Player& player) {
  Sprite* level = player.FindLevel(kSettingsDialogLevel);
  if (level == nullptr || level->displayObject == nullptr) return;
  int32_t x = 0, y = 0;
  SettingsDialogOrigin(player, &x, &y);
  // Dialog twips to window pixels, then back through the device matrix.
  const bool float8 = player.GetCurrentVersion() >= 8;
  SMatrix place;
  SMatrix::SetIdentity(&place, float8);
  SMatrix::SetA(&place, 1.0 / 20);
  SMatrix::SetD(&place, 1.0 / 20);
  place.tx = x;
  place.ty = y;
  SMatrix device, inverse;
  player.displayList().GetDeviceMatrix(&device);
  SMatrix::Invert(device, &inverse, float8);
  SMatrix::Concat(&place, &inverse, &level->displayObject->matrix);
  level->displayObject->Invalidate();
}

void CloseSettingsDialog(Player& player) {
  if (player.FindLevel(kSettingsDialogLevel) != nullptr) player.UnloadLevel(kSettingsDialogLevel);
}

}  // namespace vxm
