// ConnectionServices: a player's NetConnection peers (newest first) and the
// streaming connections retired by them, serviced by the frame driver.
#pragma once

#include <vector>

#include "core/script/script_value.h"
#include "player/player_connections.h"
#include "server/stream_connection.h"

namespace vxm {

class NetConnection;
class Player;

class ConnectionServices : public PlayerConnections {
 public:
  explicit ConnectionServices(Player& player) : player_(player) {}
  ~ConnectionServices() override;

  // The player's services, made and attached on first use; null when memory runs out.
  static ConnectionServices* Of(Player& player);

  bool ServiceBeforeTimelines() override;
  void ServiceAfterTimelines() override;
  void Reset() override;

  // A new peer goes to the head of the list (holding its values when the
  // frame's servicing holds the others').
  void Register(NetConnection* peer);
  // Unlinks and destroys a peer, retiring its streaming connection.
  void Destroy(NetConnection* peer);
  bool Contains(const NetConnection* peer) const;

  // Remoting: the gateway's first client; a call collected for the next
  // packet (false when the connection has no open client); the clients'
  // close.
  void StartRemoting(NetConnection* peer, const char* url);
  bool RemotingCall(NetConnection* peer, const ScriptValue* args, int count);
  void CloseRemoting(NetConnection* peer);
  void AddRemotingHeader(NetConnection* peer, const ScriptValue* args, int count);

  const std::vector<NetConnection*>& peers() const { return peers_; }
  RetiredConnections& retired() { return retired_; }

 private:
  Player& player_;
  std::vector<NetConnection*> peers_;  // newest first
  RetiredConnections retired_;
  bool holding_ = false;
};

}  // namespace vxm
