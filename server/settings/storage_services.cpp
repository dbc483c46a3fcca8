/*
 * Attaches one set of storage services to a player on first use and passes the player's calls on
 * to the settings manager and the shared object registry. Of builds and attaches the services,
 * moves an interim settings file into the store, and then hands them to the security registry as
 * its settings store. Text and numbers set through that interface end in the global settings
 * object. Teardown runs the other way: the security registry lets go first, then the settings,
 * then the shared objects.
 */
#include "server/settings/storage_services.h"

#include "core/script/name_paths.h"
#include "core/base/string_buffer.h"
#include "core/script/prop_entry.h"
#include "core/script/script_object.h"
#include "net/security_domains.h"
#include "player/security/security_registry.h"
#include "net/url_string.h"
#include "platform/system/file_io.h"
#include "server/settings/settings_dialog.h"
#include "platform/system/storage_files.h"
#include "player/player.h"
#include "player/player_globals.h"

namespace vxm {

StorageServices::StorageServices(Player& owner) : SharedObjectStorage(owner), settings(*this) {}

StorageServices::~StorageServices() {
  // The security registry must drop its pointer before Reset takes the objects behind the store
  // apart.
  if (SecurityRegistry* registry = player.securityRegistry()) registry->globalSettings.SetStore(nullptr);
  Reset();
}

StorageServices* StorageServices::Of(Player& player) {
  // The cast is unchecked: whatever is attached as the player's storage has to be a
  // StorageServices.
  if (player.storage() != nullptr) return static_cast<StorageServices*>(player.storage());
  auto* services = new (std::nothrow) StorageServices(player);
  if (services == nullptr) return nullptr;
  // Attached before the carry-over, so that a nested call of Of finds these services instead of
  // building a second set.
  player.AttachStorage(services);
  services->CarryOverSettingsFile(GlobalSettings::DefaultPath());
  if (SecurityRegistry* registry = player.securityRegistry()) registry->globalSettings.SetStore(services);
  return services;
}

// A null value is stored as empty text. SetSetting reports nothing, so true does not prove that
// the value was stored.
bool StorageServices::SetText(const char* name, const char* value) {
  ScriptValue v = ScriptValue::Undefined();
  v.AssignStringCopyText(player, value != nullptr ? value : "", 8);
  settings.store.SetSetting(std::string(), name, v, true);
  v.Clear();
  return true;
}

bool StorageServices::SetNumber(const char* name, double value) {
  ScriptValue v = ScriptValue::Undefined();
  v.AssignNumber(player, value);
  settings.store.SetSetting(std::string(), name, v, true);
  v.Clear();
  return true;
}

// Each key is read back after it is written. If the second key fails, the result is false and the
// file stays, even though the first is stored; a later call skips the first and tries the second
// again.
bool StorageServices::CarryOverSettingsFile(const std::string& path) {
  if (path.empty() || !StorageFileSize(path.c_str(), nullptr)) return false;
  GlobalSettings file(path);
  bool carried = false;
  for (const char* name : {"localSecPath", "localSecPathTime"}) {
    const ScriptValue stored = settings.store.GetSetting(std::string(), name);
    // A value already in the store wins over the one in the file.
    if (!stored.IsUndefined() && !stored.IsNull()) continue;
    std::string text;
    double number = 0;
    if (file.GetText(name, &text)) {
      SetText(name, text.c_str());
    } else if (file.GetNumber(name, &number)) {
      SetNumber(name, number);
    } else {
      continue;
    }
    // The file stays until the store holds what it had.
    if (settings.store.GetSetting(std::string(), name).IsUndefined()) return false;
    carried = true;
  }
  // This is reached even when neither key was taken, so that the file is not examined again at
  // each start.
  const std::string moved = path + ".carried";
  RemoveStorageFile(moved.c_str());
  FileMove(moved.c_str(), path.c_str());
  return carried;
}

void StorageServices::ServiceFrame() {
  // Remote objects send their changes; local objects are written on flush,
  // close, clear and at the reset.
  registry.ServiceRemote();
}

void StorageServices::ServiceDialog() { settings.ServiceDialog(); }
void StorageServices::LayoutDialog() { LayoutSettingsDialog(player); }

void StorageServices::Reset() {
  // The settings store keeps bare pointers to peers which DestroyAll deletes, so the settings are
  // reset first.
  settings.Reset();
  productDownload.reset();
  registry.DestroyAll();
}

int32_t StorageServices::GetStorageLimit(SecurityContext* context) { return settings.GetStorageLimit(context); }

void StorageServices::RequestStorage(SecurityContext* context, uint32_t needed, uint32_t serial) {
  settings.RequestStorage(context, needed, serial);
}

bool StorageServices::IsCaptureDenied(ScriptObject* object, bool ask) {
  return settings.IsCaptureDenied(object != nullptr ? object->securityContext() : nullptr, ask);
}

void AskUserCrossDomain(Player& player, SecurityDomain* record, const std::string& requester,
                        const std::string& target) {
  StorageServices* services = StorageServices::Of(player);
  if (services == nullptr) {
    // Settled as refused, so that nothing goes on waiting for a question that cannot be shown.
    if (record != nullptr) record->SettleWaiting(false);
    return;
  }
  services->settings.RequestCrossDomainAccess(record, requester, target);
}

}  // namespace vxm
