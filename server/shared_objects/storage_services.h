// The player's storage services: its shared-object registry and settings
// manager, the storage roots and the maker's domain. Attached to the player
// on first use; the player drives them through PlayerStorage.
#pragma once

#include <memory>
#include <string>

#include "net/global_settings.h"
#include "player/player_storage.h"
#include "server/settings/settings_manager.h"
#include "server/shared_objects/shared_object.h"
#include "server/shared_objects/shared_object_paths.h"

namespace vxm {

class Player;
class ProductDownload;
struct SecurityContextRecord;
struct SecurityDomain;

class StorageServices : public PlayerStorage, public GlobalSettingsStore {
 public:
  explicit StorageServices(Player& player);
  ~StorageServices() override;

  // The player's services, attached now when missing; null without memory.
  static StorageServices* Of(Player& player);

  void ServiceFrame() override;
  void ServiceDialog() override;
  void LayoutDialog() override;
  void Reset() override;
  bool IsTrustedPath(const char* posixPath) override { return settings.IsTrustedPath(posixPath); }
  bool IsCaptureDenied(ScriptObject* object, bool ask) override;

  // The sandbox's global settings, kept in the settings store.
  bool SetText(const char* name, const char* value) override;
  bool SetNumber(const char* name, double value) override;
  // The settings of the interim file "<configuration folder>/vexil/settings.ini"
  // go into the store once (where it holds none yet); the file is then
  // renamed "settings.ini.carried". False when nothing was carried over.
  bool CarryOverSettingsFile(const std::string& path);

  // The roots under the user's data folder, found on first use; empty when
  // there is none (no object can then be stored).
  const SharedObjectRoots& roots();
  // The domain folder name of the maker's own site (owner of the reserved
  // settings area).
  const std::string& makerDomain();
  // BuildSharedObjectPaths with this player's roots and maker domain.
  bool BuildPaths(const SharedObjectPathRequest& request, SharedObjectPaths* out);
  // A new local object at those paths, for the script object (a new one of
  // the SharedObject class when null), with its file read; null on failure.
  SharedObject* CreateLocalObject(ScriptObject* scriptObject, const SharedObjectPaths& paths, const char* name,
                                  bool secure, SecurityContext* context);
  // The same with the flags of any object (a remote one reads its file only
  // when it persists locally).
  SharedObject* CreateObject(ScriptObject* scriptObject, const SharedObjectPaths& paths, const char* name,
                             uint32_t flags, SecurityContext* context);

  Player& player;
  SharedObjectRegistry registry;
  SettingsManager settings;
  // The player's current product download (System.Product), or null.
  std::unique_ptr<ProductDownload> productDownload;

 private:
  SharedObjectRoots roots_;
  bool rootsLooked_ = false;
  std::string makerDomain_;
};

// The legacy cross-domain question of a player, put to its user through
// the settings dialog (denied at once without memory for the settings).
void AskUserCrossDomain(Player& player, SecurityDomain* record, const std::string& requester,
                        const std::string& target);

}  // namespace vxm
