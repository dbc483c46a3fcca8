/*
 * Keeps the player's list of connections and services them around each frame: commands, shared
 * objects and streams before the timelines, remoting packets after them. Loader data and remoting
 * replies are routed to whichever connection knows the target object. Servicing can run scripts
 * that change the list, so the frame passes walk a copy and check each entry with Contains. A
 * connection leaves through Destroy, which hands its underlying connection to retired_ for later
 * reaping.
 */
#include "server/connection/connection_services.h"

#include <algorithm>
#include <new>

#include "core/script/script_object.h"
#include "core/script/security_scope.h"
#include "player/player.h"
#include "server/connection/net_connection.h"
#include "server/connection/connection_stream.h"
#include "server/connection/remoting_client.h"

namespace vxm {

ConnectionServices::~ConnectionServices() { Reset(); }

// Creates the services on first use and attaches them to the player. The result is null when the
// allocation fails.
ConnectionServices* ConnectionServices::Of(Player& player) {
  if (player.connections() != nullptr) return static_cast<ConnectionServices*>(player.connections());
  auto* services = new (std::nothrow) ConnectionServices(player);
  if (services != nullptr) player.AttachConnections(services);
  return services;
}

void ConnectionServices::Register(NetConnection* peer) {
  peers_.insert(peers_.begin(), peer);
  // A connection added during the servicing pass has missed the loop that holds all the others, so
  // it is held here.
  if (holding_) peer->HoldAll();
}

bool ConnectionServices::Contains(const NetConnection* peer) const {
  return std::find(peers_.begin(), peers_.end(), peer) != peers_.end();
}

void ConnectionServices::Destroy(NetConnection* peer) {
  auto it = std::find(peers_.begin(), peers_.end(), peer);
  if (it != peers_.end()) peers_.erase(it);
  // The underlying connection is taken out before the delete, because it stays in retired_ until
  // it is reaped.
  retired_.Retire(peer->TakeConnection());
  delete peer;
}

bool ConnectionServices::ServiceBeforeTimelines() {
  // Reaping comes before the empty check, so retired connections are still collected once no peer
  // is left.
  retired_.Reap(false);
  if (peers_.empty()) return false;
  // Scripts that the servicing runs may add peers; the ones of this frame
  // are serviced from a copy, each while it is still in the list.
  const std::vector<NetConnection*> serviced = peers_;
  holding_ = true;
  bool shown = false;
  for (NetConnection* peer : serviced) peer->HoldAll();
  for (NetConnection* peer : serviced) {
    // Servicing an earlier peer may have destroyed this one. Contains only compares pointers, so
    // it has to be tested before the peer is used.
    if (!Contains(peer) || peer->isRemoting()) continue;
    ScriptObject* object = peer->scriptObject();
    {
      SecurityScope scope(player_, object != nullptr ? object->GetSecurityOwner() : nullptr);
      peer->ProcessCommands();
      peer->ServiceSharedObjectMessages();
    }
    if (Contains(peer) && peer->ServiceStreams()) shown = true;
    if (!peer->StillNeeded()) {
      peer->OnConnectionEnded();
      Destroy(peer);
    }
  }
  holding_ = false;
  // Walks the live list rather than the copy: it includes peers that Register held during the pass
  // and leaves out those destroyed since.
  for (NetConnection* peer : peers_) peer->ClearHeldValues();
  return shown;
}

void ConnectionServices::ServiceAfterTimelines() {
  const std::vector<NetConnection*> serviced = peers_;
  for (NetConnection* peer : serviced) {
    if (Contains(peer)) peer->SendRemotingPacket();
  }
}

void ConnectionServices::OnVideoStreamData(ScriptObject* target, const uint8_t* data, int32_t length,
                                           int64_t total) {
  // Every stream is carried by one of the player's connections.
  for (NetConnection* peer : peers_) {
    if (ConnectionStream* stream = peer->FindStream(target)) {
      stream->OnLoaderData(data, length, total);
      return;
    }
  }
}

// Finds the client by the serial stored in the target, not by a pointer, so a reply for a client
// that is gone matches nothing and is dropped. A closed client is removed only when its last
// outstanding call has been answered.
template <typename Deliver>
void ConnectionServices::ToRemotingClient(ScriptObject* target, Deliver deliver) {
  if (target == nullptr || target->classCode() != kRemotingTargetClassCode) return;
  const auto serial = static_cast<uint32_t>(target->rare().nativeData);
  for (NetConnection* peer : peers_) {
    RemotingClient* client = peer->FindRemotingClient(serial);
    if (client == nullptr) continue;
    deliver(client);
    // The handlers may have closed or replaced the connection meanwhile.
    if (Contains(peer) && peer->FindRemotingClient(serial) == client && client->closed() &&
        client->outstanding() == 0) {
      peer->RemoveRemotingClient(client);
    }
    // The loop must not continue after deliver, whose handlers may have changed peers_ and
    // invalidated the iterator.
    return;
  }
}

void ConnectionServices::OnRemotingReply(ScriptObject* target, const uint8_t* bytes, size_t count, bool succeeded,
                                         int32_t httpStatus) {
  ToRemotingClient(target, [&](RemotingClient* client) { client->OnReply(bytes, count, succeeded, httpStatus); });
}

void ConnectionServices::OnRemotingRefused(ScriptObject* target) {
  ToRemotingClient(target, [](RemotingClient* client) { client->OnRefused(); });
}

// Destroy erases the front entry each time, which ends the loop. The final reap comes after it, so
// that it covers the connections just retired. A second call finds an empty list.
void ConnectionServices::Reset() {
  // Every connection closes; its threads are joined (bounded) rather than
  // left running over freed memory.
  while (!peers_.empty()) Destroy(peers_.front());
  retired_.Reap(true, 5000);
}

}  // namespace vxm
