// The player's storage as shared objects see it: the registry of its
// objects, the folders their files go in, and the user's storage limits.
// The settings layer makes it and attaches it to the player.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "server/connection/connection_storage.h"
#include "server/shared_objects/shared_object.h"
#include "server/shared_objects/shared_object_paths.h"

namespace vxm {

class NetConnection;
class Player;
class ScriptObject;
struct SecurityContext;

class SharedObjectStorage : public ConnectionStorage {
 public:
  explicit SharedObjectStorage(Player& owner);

  // The player's storage, or null when it has none yet.
  static SharedObjectStorage* Of(Player& player);

  // The user's storage limit for the context's domain, in bytes.
  virtual int32_t GetStorageLimit(SecurityContext* context) = 0;
  // Puts the question for needed bytes to the user; the answer reaches
  // the registry (StorageDecided) with the serial.
  virtual void RequestStorage(SecurityContext* context, uint32_t needed, uint32_t serial) = 0;

  // ConnectionStorage.
  void ConnectionLost(NetConnection* peer) override;
  void HoldLinkedObjects(NetConnection* peer) override;
  void DeliverSyncMessage(NetConnection* peer, const uint8_t* bytes, size_t count) override;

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

 private:
  SharedObjectRoots roots_;
  bool rootsLooked_ = false;
  std::string makerDomain_;
};

}  // namespace vxm
