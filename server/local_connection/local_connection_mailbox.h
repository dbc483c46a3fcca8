// LocalConnectionMailbox: a player's view of the block it shares with the
// user's other players for local connections, its connection objects that
// listen under names, and its queue of messages waiting to go out. Poll,
// once a tick, moves at most one message into the slot and one out of it.
// Script (the domain handlers, delivered methods, onStatus) runs only after
// the block's lock is let go, on a copy of the message taken out of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/system/shared_memory.h"
#include "player/player_local_connections.h"
#include "server/local_connection/local_connection_block.h"

namespace vxm {

class GcWeakRef;
class Player;
class ScriptObject;

class LocalConnectionMailbox : public PlayerLocalConnections {
 public:
  // A lock not had in this time fails (a stuck peer cannot freeze us).
  static constexpr uint32_t kLockTimeoutMs = 1000;
  // A message nobody took in this time is dropped with its target's name.
  static constexpr int32_t kStaleMs = 5000;

  // The player's mailbox, made on first use; null without memory.
  static LocalConnectionMailbox* Of(Player& player);

  explicit LocalConnectionMailbox(Player& player);
  ~LocalConnectionMailbox() override;
  LocalConnectionMailbox(const LocalConnectionMailbox&) = delete;
  LocalConnectionMailbox& operator=(const LocalConnectionMailbox&) = delete;

  bool available() const { return view_.data() != nullptr; }
  // The new depth, or 0 when the lock was not taken (no block, a time-out,
  // or an owner that died holding it: that call fails, the next succeeds).
  int Lock();
  int Unlock();
  uint32_t lockTick() const { return lockTick_; }

  // The object listens under the full name: false when it listens already,
  // the name is taken by any player, or the names area is full.
  bool RegisterName(ScriptObject* object, const std::string& fullName);
  // Gives an object that called connect the finalizer that lets go of its
  // name when it dies (unless it has a finalizer of another kind already).
  static void MarkConnected(ScriptObject* object);
  // The object stops listening: true when its name was unregistered.
  bool Close(ScriptObject* object);
  // The registered version of the full name (0: absent or no lock).
  int NameVersion(const std::string& fullName);
  // A copy of the encoded message waits to go; false past the slot's size
  // or without the block.
  bool QueueMessage(ScriptObject* sender, const uint8_t* bytes, size_t count);

  void Poll() override;
  void Discard() override;

  size_t queuedCount() const { return outgoing_.size(); }
  // The block itself (tests); null when unavailable.
  uint8_t* view() const { return view_.data(); }

 private:
  struct Listener;
  struct Outgoing;
  struct Delivery;

  static void Finalize(ScriptObject* object, uintptr_t data);
  Listener* FindListener(const std::string& name);
  void PurgeDeadListeners(LocalConnectionBlock& block);
  void DropStaleMessage(LocalConnectionBlock& block);
  bool TakeMessage(LocalConnectionBlock& block, Delivery* out);
  // The first queued message into the empty slot: true when it stayed.
  bool SendFirst(LocalConnectionBlock& block);
  void ReportStatus(GcWeakRef* sender, bool stayed);

  Player& player_;
  SharedMutex mutex_;
  SharedMemoryView view_;
  std::vector<std::unique_ptr<Listener>> listeners_;  // newest first
  std::vector<std::unique_ptr<Outgoing>> outgoing_;   // oldest first
  uint32_t lockTick_ = 0;
  int32_t lockDepth_ = 0;
  bool polling_ = false;
  bool discarded_ = false;
};

}  // namespace vxm
