/*
 * Keeps one storage object per player and routes the player's storage work to the settings manager
 * and the shared-object registry. Of builds that object on the first call, attaches it, brings
 * over an older settings file and then registers it as the store of the global settings.
 * CreateObject joins a script object to a registry peer and fills in paths, flags and context
 * before the peer's file is read. The roots and the maker's domain are found on demand and cached
 * here, and BuildPaths combines both with a request.
 */
#include "server/product/product_download.h"
#include "server/shared_objects/storage_services.h"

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

StorageServices::StorageServices(Player& owner) : player(owner), registry(owner), settings(*this) {}

StorageServices::~StorageServices() {
  // Of gave the global settings a pointer to this object. It is taken back before anything is torn
  // down, so no setting is written through a dying store.
  if (SecurityRegistry* registry = player.securityRegistry()) registry->globalSettings.SetStore(nullptr);
  Reset();
}

StorageServices* StorageServices::Of(Player& player) {
  if (player.storage() != nullptr) return static_cast<StorageServices*>(player.storage());
  auto* services = new (std::nothrow) StorageServices(player);
  if (services == nullptr) return nullptr;
  player.AttachStorage(services);
  // Runs before SetStore, so the old file's values are already in the settings store when the
  // global settings start to use it.
  services->CarryOverSettingsFile(GlobalSettings::DefaultPath());
  if (SecurityRegistry* registry = player.securityRegistry()) registry->globalSettings.SetStore(services);
  return services;
}

// A null value is stored as empty text. The result is true whatever the store did with the value,
// so CarryOverSettingsFile reads each value back to learn whether it was kept.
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

bool StorageServices::CarryOverSettingsFile(const std::string& path) {
  if (path.empty() || !StorageFileSize(path.c_str(), nullptr)) return false;
  GlobalSettings file(path);
  bool carried = false;
  for (const char* name : {"localSecPath", "localSecPathTime"}) {
    const ScriptValue stored = settings.store.GetSetting(std::string(), name);
    // A value already in the store wins over the one in the file. This also makes a broken-off run
    // repeatable: if the first name was stored and the second failed, the next run skips the first
    // and tries the second again.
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
  const std::string moved = path + ".carried";
  // A ".carried" file left from an earlier run is removed first so that its name is free. The
  // rename also happens when nothing was carried, for example when the store already held both
  // names.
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

// Also the destructor's last step, so it can run on services that have been reset before.
void StorageServices::Reset() {
  settings.Reset();
  productDownload.reset();
  registry.DestroyAll();
}

bool StorageServices::IsCaptureDenied(ScriptObject* object, bool ask) {
  return settings.IsCaptureDenied(object != nullptr ? object->securityContext() : nullptr, ask);
}

const SharedObjectRoots& StorageServices::roots() {
  // A lookup that found no object root is repeated at each call; once a root is found, it is kept.
  if (!rootsLooked_ || roots_.objectRoot.empty()) {
    rootsLooked_ = true;
    GetStorageRoots(&roots_);
  }
  return roots_;
}

const std::string& StorageServices::makerDomain() {
  // Empty text means "not known yet": while the settings site's address is missing, each call
  // tries again, and the first non-empty domain is kept.
  if (makerDomain_.empty()) {
    PlayerGlobals* globals = player.globals();
    const char* site = globals != nullptr && globals->settingsSiteUrl != nullptr ? globals->settingsSiteUrl : "";
    StringBuffer text(site);
    SchemeList schemes;
    GetSecurityDomainOfUrl(schemes, &text, false);
    makerDomain_ = text.Data() != nullptr ? text.Data() : "";
  }
  return makerDomain_;
}

bool StorageServices::BuildPaths(const SharedObjectPathRequest& request, SharedObjectPaths* out) {
  return BuildSharedObjectPaths(roots(), request, makerDomain().c_str(), out);
}

SharedObject* StorageServices::CreateLocalObject(ScriptObject* scriptObject, const SharedObjectPaths& paths,
                                                const char* name, bool secure, SecurityContext* context) {
  const uint32_t flags =
      kSharedObjectPersistsLocally | kSharedObjectLocal | (secure ? uint32_t(kSharedObjectSecure) : 0u);
  return CreateObject(scriptObject, paths, name, flags, context);
}

SharedObject* StorageServices::CreateObject(ScriptObject* scriptObject, const SharedObjectPaths& paths,
                                           const char* name, uint32_t flags, SecurityContext* context) {
  ScriptValue made = ScriptValue::Undefined();
  if (scriptObject == nullptr) {
    if (!made.AssignNewObject(player)) return nullptr;
    scriptObject = made.Object();
    // The object answers like one from SharedObject.getLocal.
    ScriptObject* global = player.GetGlobalObject(true);
    PropEntry* cls = global != nullptr ? global->GetPropertyByName(player, "SharedObject") : nullptr;
    if (cls != nullptr && cls->value.IsObject()) {
      PropEntry* proto = cls->value.Object()->GetPropertyByName(player, "prototype");
      // Without a SharedObject class or its prototype, the new object is still used, just with the
      // prototype it was made with.
      if (proto != nullptr) scriptObject->SetProto(player, proto->value, 0);
    }
  }
  SharedObject* peer = registry.Create(scriptObject);
  made.Clear();
  if (peer == nullptr) return nullptr;
  scriptObject->SetNativeData(reinterpret_cast<uintptr_t>(peer));
  scriptObject->setClassCode(kClassSharedObject);
  peer->SetPaths(paths);
  // One leading slash is dropped, so "/scores" and "scores" give the same name; null gives an
  // empty one.
  peer->name = name != nullptr && name[0] == '/' ? name + 1 : (name != nullptr ? name : "");
  peer->flags = flags;
  peer->lastSend = player.ClockNow() & Player::kClockMask;
  peer->sendInterval = double(player.FrameInterval());
  peer->context = context;
  auto* record = context != nullptr ? static_cast<SecurityContextRecord*>(context->record) : nullptr;
  if (record != nullptr && record->url.text.Data() != nullptr) peer->creatorUrl = record->url.text.Data();
  if (!peer->CreateData()) return nullptr;
  // Load comes last because the paths, flags, context and data object must be in place by then.
  // Without the local persistence flag no file is read and the data stays as CreateData made it.
  if ((flags & kSharedObjectPersistsLocally) != 0) peer->Load(paths.legacyPath);
  return peer;
}

void AskUserCrossDomain(Player& player, SecurityDomain* record, const std::string& requester,
                        const std::string& target) {
  StorageServices* services = StorageServices::Of(player);
  if (services == nullptr) {
    // Without services nobody can be asked, so the waiting request is settled as denied instead of
    // being left open.
    if (record != nullptr) record->SettleWaiting(false);
    return;
  }
  services->settings.RequestCrossDomainAccess(record, requester, target);
}

}  // namespace vxm
