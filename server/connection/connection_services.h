// ConnectionServices: a player's NetConnection peers (newest first) and the
// streaming connections retired by them, serviced by the frame driver.
#pragma once

#include <vector>

#include "core/script/script_value.h"
#include "player/player_connections.h"
#include "server/connection/stream_connection.h"

namespace vxm {

class NetConnection;
class Player;
class ScriptObject;

class ConnectionServices : public PlayerConnections {
 public:
  explicit ConnectionServices(Player& player) : player_(player) {}
  ~ConnectionServices() override;

  // The player's services, made and attached on first use; null when memory runs out.
  static ConnectionServices* Of(Player& player);

  bool ServiceBeforeTimelines() override;
  void ServiceAfterTimelines() override;
  void Reset() override;
  void OnRemotingReply(ScriptObject* target, const uint8_t* bytes, size_t count, bool succeeded,
                       int32_t httpStatus) override;
  void OnRemotingRefused(ScriptObject* target) override;
  void OnVideoStreamData(ScriptObject* target, const uint8_t* data, int32_t length, int64_t total) override;

  // A new peer goes to the head of the list (holding its values when the
  // frame's servicing holds the others').
  void Register(NetConnection* peer);
  // Unlinks and destroys a peer, retiring its streaming connection.
  void Destroy(NetConnection* peer);
  bool Contains(const NetConnection* peer) const;


  const std::vector<NetConnection*>& peers() const { return peers_; }
  RetiredConnections& retired() { return retired_; }

 private:
  // Hands the client that posted through that request target to `deliver`;
  // a closed client with nothing more to wait for goes afterwards.
  template <typename Deliver>
  void ToRemotingClient(ScriptObject* target, Deliver deliver);

  Player& player_;
  std::vector<NetConnection*> peers_;  // newest first
  RetiredConnections retired_;
  bool holding_ = false;
};

}  // namespace vxm
