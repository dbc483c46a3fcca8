// The player's storage services: its shared objects, its settings manager
// and the product download the settings panel shows. Attached to the player
// on first use; the player drives them through PlayerStorage.
#pragma once

#include <memory>
#include <string>

#include "net/global_settings.h"
#include "server/settings/settings_manager.h"
#include "server/settings/product_panel.h"
#include "server/shared_objects/shared_object_storage.h"

namespace vxm {

class Player;
struct SecurityContextRecord;
struct SecurityDomain;

class StorageServices : public SharedObjectStorage, public GlobalSettingsStore {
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

  // SharedObjectStorage: the limits and questions of the settings.
  int32_t GetStorageLimit(SecurityContext* context) override;
  void RequestStorage(SecurityContext* context, uint32_t needed, uint32_t serial) override;

  SettingsManager settings;
  // The player's current product download (System.Product), or null.
  std::unique_ptr<ProductPanel> productDownload;
};

// The legacy cross-domain question of a player, put to its user through
// the settings dialog (denied at once without memory for the settings).
void AskUserCrossDomain(Player& player, SecurityDomain* record, const std::string& requester,
                        const std::string& target);

}  // namespace vxm
