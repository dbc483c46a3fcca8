/*
 * Makes the native side of shared objects for one player and passes connection events on to the
 * registry. A creation takes paths that BuildPaths has already worked out from the cached storage
 * roots and the maker's domain. It then registers a SharedObject, fills in its fields, and reads
 * its file when the flags say it persists locally. The roots and the domain are looked up on first
 * use and kept once found.
 */
#include "server/shared_objects/shared_object_storage.h"

#include "core/base/string_buffer.h"
#include "core/script/prop_entry.h"
#include "core/script/script_object.h"
#include "core/script/security_context.h"
#include "net/security_domains.h"
#include "platform/system/storage_files.h"
#include "player/player.h"
#include "player/player_globals.h"
#include "player/security/security_registry.h"
#include "server/connection/net_connection.h"

namespace vxm {

SharedObjectStorage::SharedObjectStorage(Player& owner) : player(owner), registry(owner) {}

SharedObjectStorage* SharedObjectStorage::Of(Player& player) {
  // The cast is unchecked, so a storage attached to the player must derive from
  // SharedObjectStorage; null stays null.
  return static_cast<SharedObjectStorage*>(ConnectionStorage::Of(player));
}

void SharedObjectStorage::ConnectionLost(NetConnection* peer) { registry.ConnectionLost(peer); }

void SharedObjectStorage::HoldLinkedObjects(NetConnection* peer) {
  for (SharedObject* so : registry.objects()) {
    if (so->connection == peer) peer->HoldSharedObject(so->scriptObject());
  }
}

void SharedObjectStorage::DeliverSyncMessage(NetConnection* peer, const uint8_t* bytes, size_t count) {
  registry.DeliverSyncMessage(peer, bytes, count);
}

const SharedObjectRoots& SharedObjectStorage::roots() {
  // An empty object root is looked up again on each call, so one failure does not last for the
  // player's lifetime.
  if (!rootsLooked_ || roots_.objectRoot.empty()) {
    rootsLooked_ = true;
    GetStorageRoots(&roots_);
  }
  return roots_;
}

const std::string& SharedObjectStorage::makerDomain() {
  // An empty result is not kept either: the domain is worked out again on the next call, for
  // example once the player globals exist.
  if (makerDomain_.empty()) {
    PlayerGlobals* globals = player.globals();
    const char* site = globals != nullptr && globals->settingsSiteUrl != nullptr ? globals->settingsSiteUrl : "";
    StringBuffer text(site);
    SchemeList schemes;
    // Rewrites the text in place, which is why the domain is read back from the same buffer.
    GetSecurityDomainOfUrl(schemes, &text, false);
    makerDomain_ = text.Data() != nullptr ? text.Data() : "";
  }
  return makerDomain_;
}

bool SharedObjectStorage::BuildPaths(const SharedObjectPathRequest& request, SharedObjectPaths* out) {
  return BuildSharedObjectPaths(roots(), request, makerDomain().c_str(), out);
}

SharedObject* SharedObjectStorage::CreateLocalObject(ScriptObject* scriptObject, const SharedObjectPaths& paths,
                                                const char* name, bool secure, SecurityContext* context) {
  const uint32_t flags =
      kSharedObjectPersistsLocally | kSharedObjectLocal | (secure ? uint32_t(kSharedObjectSecure) : 0u);
  return CreateObject(scriptObject, paths, name, flags, context);
}

SharedObject* SharedObjectStorage::CreateObject(ScriptObject* scriptObject, const SharedObjectPaths& paths,
                                           const char* name, uint32_t flags, SecurityContext* context) {
  ScriptValue made = ScriptValue::Undefined();
  if (scriptObject == nullptr) {
    if (!made.AssignNewObject(player)) return nullptr;
    scriptObject = made.Object();
    // The object answers like one from SharedObject.getLocal.
    ScriptObject* global = player.GetGlobalObject(true);
    // A missing global object, class or prototype is no failure; the new object then keeps the
    // prototype it was made with.
    PropEntry* cls = global != nullptr ? global->GetPropertyByName(player, "SharedObject") : nullptr;
    if (cls != nullptr && cls->value.IsObject()) {
      PropEntry* proto = cls->value.Object()->GetPropertyByName(player, "prototype");
      if (proto != nullptr) scriptObject->SetProto(player, proto->value, 0);
    }
  }
  SharedObject* peer = registry.Create(scriptObject);
  made.Clear();
  if (peer == nullptr) return nullptr;
  scriptObject->SetNativeData(reinterpret_cast<uintptr_t>(peer));
  scriptObject->setClassCode(kClassSharedObject);
  peer->SetPaths(paths);
  // "/score" is stored as "score". DeliverSyncMessage drops the same leading slash from a
  // message's name before it compares the two.
  peer->name = name != nullptr && name[0] == '/' ? name + 1 : (name != nullptr ? name : "");
  peer->flags = flags;
  // Counting starts now, so the first unforced batch waits a full sendInterval.
  peer->lastSend = player.ClockNow() & Player::kClockMask;
  peer->sendInterval = double(player.FrameInterval());
  peer->context = context;
  auto* record = context != nullptr ? static_cast<SecurityContextRecord*>(context->record) : nullptr;
  // ConnectTo later passes this URL to CompleteServerUri along with the connection's address.
  if (record != nullptr && record->url.text.Data() != nullptr) peer->creatorUrl = record->url.text.Data();
  if (!peer->CreateData()) return nullptr;
  // Comes after CreateData, so the data object exists before the file is read.
  if ((flags & kSharedObjectPersistsLocally) != 0) peer->Load(paths.legacyPath);
  return peer;
}

}  // namespace vxm
