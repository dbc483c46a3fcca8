/*
 * Passes messages between players through one slot in a shared memory block guarded by a named
 * mutex. Poll does the moving: under the lock it purges dead listeners, drops a stale message,
 * takes one addressed to a listener here and puts the oldest queued one into an empty slot; then
 * it unlocks and runs script. A listening name is kept twice, in the block where the other players
 * see it and in listeners_ beside a weak reference to its object. Locks nest, so each successful
 * Lock needs its own Unlock.
 */
#include "server/local_connection/local_connection_mailbox.h"

#include <algorithm>

#include "core/base/cstring_utils.h"
#include "core/memory/garbage_collector.h"
#include "core/memory/gc_root.h"
#include "core/script/script_object.h"
#include "core/script/security_scope.h"
#include "platform/system/clock.h"
#include "player/loading/clip_loading.h"
#include "player/player.h"
#include "player/security/security_scopes.h"
#include "server/local_connection/local_connection_delivery.h"
#include "server/local_connection/local_connection_message.h"

namespace vxm {
namespace {

// Every mailbox of the process, so that a dying connection object finds
// its player's mailbox from its heap.
std::vector<LocalConnectionMailbox*>& Mailboxes() {
  static std::vector<LocalConnectionMailbox*> all;
  return all;
}

}  // namespace

// The weak reference does not keep the object alive. While the finalizer runs it still yields the
// dying object, so Live tests dead first.
struct LocalConnectionMailbox::Listener {
  std::unique_ptr<GcWeakRef> object;
  std::string name;
  bool dead = false;  // its object's finalizer ran
  ScriptObject* Live() const { return dead ? nullptr : static_cast<ScriptObject*>(object->target()); }
};

struct LocalConnectionMailbox::Outgoing {
  std::vector<uint8_t> bytes;
  std::unique_ptr<GcWeakRef> sender;
};

struct LocalConnectionMailbox::Delivery {
  ScriptValue receiver = ScriptValue::Undefined();  // counted while the step runs
  std::vector<uint8_t> message;
};

LocalConnectionMailbox* LocalConnectionMailbox::Of(Player& player) {
  if (player.localConnections() != nullptr) return static_cast<LocalConnectionMailbox*>(player.localConnections());
  auto* mailbox = new LocalConnectionMailbox(player);
  player.AttachLocalConnections(mailbox);
  return mailbox;
}

LocalConnectionMailbox::LocalConnectionMailbox(Player& player) : player_(player) {
  Mailboxes().push_back(this);
  if (!mutex_.Open(UserSharedObjectName("CorvantaMutexOmega"))) return;
  // The block is made or checked under the lock, so two players starting
  // together cannot both initialise it.
  const SharedMutex::LockResult locked = mutex_.Lock(kLockTimeoutMs);
  if (locked != SharedMutex::kLocked && locked != SharedMutex::kOwnerDied) return;
  if (view_.Open(UserSharedObjectName("CorvantaFMOmega"), kLocalConnectionBlockSize)) {
    LocalConnectionBlock block(view_.data());
    // All zeros is a block whose maker died before writing it.
    if (block.marker() == 0) block.Initialise();
    // Any marker other than 1 closes the view; available() is then false and Lock returns 0 from
    // there on.
    if (block.marker() != 1) view_.Close();
  }
  mutex_.Unlock();
  if (!available()) mutex_.Close();
}

LocalConnectionMailbox::~LocalConnectionMailbox() {
  if (Lock() != 0) {
    LocalConnectionBlock block(view_.data());
    // Names left in the block would stay taken for the other players.
    for (const std::unique_ptr<Listener>& listener : listeners_) block.RemoveName(listener->name.c_str());
    Unlock();
  }
  listeners_.clear();
  outgoing_.clear();
  // An unlock is owed when the lock is still held (destroyed from script
  // run inside a lock).
  if (lockDepth_ > 0) mutex_.Unlock();
  view_.Close();
  mutex_.Close();
  std::vector<LocalConnectionMailbox*>& all = Mailboxes();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void LocalConnectionMailbox::Discard() {
  // Poll goes on using this object after script returns, so a discard from inside it only sets a
  // flag, and Poll deletes the mailbox as its last act.
  if (polling_) {
    discarded_ = true;
    return;
  }
  delete this;
}

int LocalConnectionMailbox::Lock() {
  if (!available() || !mutex_.IsOpen()) return 0;
  // Nested calls only count: the outer Lock returns 1, one inside it returns 2 without touching
  // the mutex or lockTick_, and the mutex is released when the second Unlock brings the depth back
  // to 0.
  if (lockDepth_ > 0) return ++lockDepth_;
  const SharedMutex::LockResult result = mutex_.Lock(kLockTimeoutMs);
  if (result == SharedMutex::kOwnerDied) {
    // Its owner died in the middle of a change: this call fails, and the
    // block is mended for the next one.
    LocalConnectionBlock(view_.data()).Repair();
    mutex_.Unlock();
    return 0;
  }
  if (result != SharedMutex::kLocked) return 0;
  lockTick_ = SystemTickCount();
  lockDepth_ = 1;
  LocalConnectionBlock(view_.data()).Repair();
  return lockDepth_;
}

int LocalConnectionMailbox::Unlock() {
  if (lockDepth_ <= 0) return 0;
  if (--lockDepth_ == 0) mutex_.Unlock();
  return lockDepth_;
}

LocalConnectionMailbox::Listener* LocalConnectionMailbox::FindListener(const std::string& name) {
  for (const std::unique_ptr<Listener>& listener : listeners_) {
    // Names match without regard to case.
    if (StrEqualNoCase(listener->name.c_str(), name.c_str())) return listener.get();
  }
  return nullptr;
}

bool LocalConnectionMailbox::RegisterName(ScriptObject* object, const std::string& fullName) {
  NoSecurityScope noScope(player_);
  for (const std::unique_ptr<Listener>& listener : listeners_) {
    // An object holds at most one name; a second registration is refused before the lock is tried.
    if (listener->Live() == object) return false;
  }
  if (Lock() == 0) return false;
  LocalConnectionBlock block(view_.data());
  bool added = block.AddName(fullName.c_str());
  // A name that is present is taken, and a collection is not tried for it. Only an absent name
  // that could not be added leads to the second attempt.
  if (!added && !block.HasName(fullName.c_str())) {
    // A full names area: dead connection objects give their names back.
    player_.collector()->Collect();
    // The collection may have purged already through Finalize, under a nested lock. This pass also
    // catches objects whose weak reference is gone but which never had that finalizer.
    PurgeDeadListeners(block);
    added = block.AddName(fullName.c_str());
  }
  if (added) {
    auto listener = std::make_unique<Listener>();
    listener->object.reset(new GcWeakRef(player_.collector(), object));
    listener->name = fullName;
    listeners_.insert(listeners_.begin(), std::move(listener));
  }
  Unlock();
  return added;
}

bool LocalConnectionMailbox::Close(ScriptObject* object) {
  auto found = std::find_if(listeners_.begin(), listeners_.end(),
                            [&](const std::unique_ptr<Listener>& l) { return l->Live() == object; });
  if (found == listeners_.end()) return false;
  // The object stops listening here whatever happens to the block, so false means either that it
  // had no name or that its name was not removed from the block.
  std::unique_ptr<Listener> listener = std::move(*found);
  listeners_.erase(found);
  bool removed = false;
  if (Lock() != 0) {
    removed = LocalConnectionBlock(view_.data()).RemoveName(listener->name.c_str());
    Unlock();
  }
  return removed;
}

int LocalConnectionMailbox::NameVersion(const std::string& fullName) {
  if (Lock() == 0) return 0;
  const int version = LocalConnectionBlock(view_.data()).NameVersion(fullName.c_str());
  Unlock();
  return version;
}

bool LocalConnectionMailbox::QueueMessage(ScriptObject* sender, const uint8_t* bytes, size_t count) {
  // Without the block nothing would ever take it.
  if (count > kLocalConnectionSlotSize || !available()) return false;
  auto message = std::make_unique<Outgoing>();
  message->bytes.assign(bytes, bytes + count);
  // A waiting message does not keep its sender alive. If the sender dies first, the message still
  // goes out and ReportStatus finds nobody to tell.
  message->sender.reset(new GcWeakRef(player_.collector(), sender));
  outgoing_.push_back(std::move(message));
  return true;
}

void LocalConnectionMailbox::PurgeDeadListeners(LocalConnectionBlock& block) {
  // The caller holds the lock. The index advances only past entries that stay, since erase moves
  // the next one into the freed place.
  for (size_t i = 0; i < listeners_.size();) {
    if (listeners_[i]->Live() != nullptr) {
      ++i;
      continue;
    }
    block.RemoveName(listeners_[i]->name.c_str());
    listeners_.erase(listeners_.begin() + std::ptrdiff_t(i));
  }
}

void LocalConnectionMailbox::MarkConnected(ScriptObject* object) {
  const ObjectFinalizer current = object->rare().finalizer;
  if (current == nullptr || current == &Finalize) object->SetFinalizer(&Finalize);
}

void LocalConnectionMailbox::Finalize(ScriptObject* object, uintptr_t data) {
  (void)data;
  GarbageCollector* gc = GarbageCollector::Of(object);
  // Only the dying object is given, so its collector picks out the mailboxes that may know it.
  // Entries are marked before the lock is tried: if it fails, Live still returns null and a later
  // purge removes the name.
  for (LocalConnectionMailbox* mailbox : Mailboxes()) {
    if (mailbox->player_.collector() != gc) continue;
    for (const std::unique_ptr<Listener>& listener : mailbox->listeners_) {
      if (listener->object->target() == object) listener->dead = true;
    }
    if (mailbox->polling_) continue;  // the poll purges them
    if (mailbox->Lock() == 0) continue;
    LocalConnectionBlock block(mailbox->view_.data());
    mailbox->PurgeDeadListeners(block);
    mailbox->Unlock();
  }
}

void LocalConnectionMailbox::DropStaleMessage(LocalConnectionBlock& block) {
  // Subtracting first and reading the result as signed keeps the age right when the tick count
  // wraps: stored 0xFFFFFFF0 and now 0x10 give 32. An age of exactly 5000 is not yet stale.
  if (block.length() == 0 || int32_t(lockTick_ - block.tick()) <= kStaleMs) return;
  // Its target is taken to be gone.
  const std::string target = ReadLocalConnectionTarget(player_, block.message(), block.length());
  if (!target.empty()) block.RemoveName(target.c_str());
  block.EmptySlot();
}

bool LocalConnectionMailbox::TakeMessage(LocalConnectionBlock& block, Delivery* out) {
  if (block.length() == 0 || listeners_.empty()) return false;
  // Reading from a copy means that the bytes checked here are the ones delivered once the slot is
  // emptied.
  const std::vector<uint8_t> message(block.message(), block.message() + block.length());
  LocalConnectionMessageReader reader(player_, message.data(), message.size());
  std::string target;
  bool isString = false;
  reader.NextText(&target, &isString);
  if (target.empty()) return false;
  Listener* listener = FindListener(target);
  ScriptObject* object = listener != nullptr ? listener->Live() : nullptr;
  if (object == nullptr) return false;  // it waits for its owner elsewhere
  ScriptValue held = ScriptValue::Undefined();
  // This counted reference keeps the object alive until Poll clears it after delivery; the early
  // return below gives it up at once.
  held.InitCopy(ScriptValue::Tagged(object, kTagObject));
  std::string domain;
  reader.NextText(&domain, &isString);
  if (domain.empty()) {
    held.Clear();
    return false;
  }
  out->receiver = held;
  out->message = message;
  block.EmptySlot();
  return true;
}

bool LocalConnectionMailbox::SendFirst(LocalConnectionBlock& block) {
  Outgoing& first = *outgoing_.front();
  // Needs the lock held and the slot empty. A message that stays has a registered target, in this
  // player or another; it has not been received yet, so "status" does not mean that the method
  // ran.
  block.PutMessage(lockTick_, first.bytes.data(), first.bytes.size());
  const std::string target = ReadLocalConnectionTarget(player_, first.bytes.data(), first.bytes.size());
  if (target.empty() || !block.HasName(target.c_str())) {
    block.EmptySlot();  // withdrawn: nobody listens under that name
    return false;
  }
  return true;
}

void LocalConnectionMailbox::ReportStatus(GcWeakRef* sender, bool stayed) {
  auto* object = static_cast<ScriptObject*>(sender->target());
  if (object == nullptr) return;
  // The handler runs under the sender's own security owner, whatever scope was current when Poll
  // was called.
  SecurityScope scope(player_, object->GetSecurityOwner());
  ScriptValue info = ScriptValue::Undefined();
  if (!info.AssignNewObject(player_)) return;
  info.Object()->PutStringByName(player_, "level", stayed ? "status" : "error");
  CallObjectHandler(player_, object, "onStatus", info);
  info.Clear();
}

void LocalConnectionMailbox::Poll() {
  // Script run by a poll may call back into Poll; the flag makes that inner call return at once.
  if (polling_ || (listeners_.empty() && outgoing_.empty())) return;
  if (Lock() == 0) return;
  polling_ = true;
  LocalConnectionBlock block(view_.data());
  PurgeDeadListeners(block);
  DropStaleMessage(block);
  Delivery delivery;
  // Taking comes before sending, so a slot emptied here can be filled again in the same poll. A
  // message sent to one of this player's own objects is taken in a later poll at the earliest.
  const bool received = TakeMessage(block, &delivery);
  std::unique_ptr<Outgoing> sent;
  bool stayed = false;
  if (block.length() == 0 && !outgoing_.empty()) {
    stayed = SendFirst(block);
    // The message leaves the queue whether it stayed or not, so there is no retry. Holding it in a
    // local lets script queue more messages without disturbing it.
    sent = std::move(outgoing_.front());
    outgoing_.erase(outgoing_.begin());
  }
  Unlock();
  // Script runs with the block let go: the message is ours now.
  if (received) {
    DeliverLocalConnectionMessage(player_, delivery.receiver.Object(), delivery.message.data(),
                                  delivery.message.size());
    delivery.receiver.Clear();
  }
  if (sent != nullptr && !discarded_) ReportStatus(sent->sender.get(), stayed);
  polling_ = false;
  // Must stay last, as no member may be touched after the delete.
  if (discarded_) delete this;
}

}  // namespace vxm
