// The player's storage as a connection sees it: the remote shared objects
// that are linked to the connection.
#pragma once

#include <cstddef>
#include <cstdint>

#include "player/player_storage.h"

namespace vxm {

class NetConnection;
class Player;

class ConnectionStorage : public PlayerStorage {
 public:
  // The player's storage, or null when it has none yet (no object is then
  // linked to any connection).
  static ConnectionStorage* Of(Player& player);

  // The objects linked to the connection are left without it.
  virtual void ConnectionLost(NetConnection* peer) = 0;
  // The connection holds the script objects of those linked to it.
  virtual void HoldLinkedObjects(NetConnection* peer) = 0;
  // A shared-object message the server sent on the connection.
  virtual void DeliverSyncMessage(NetConnection* peer, const uint8_t* bytes, size_t count) = 0;
};

}  // namespace vxm
