/*
 * Ties a script SharedObject to its native peer and keeps the registry of a player's peers. The
 * registry creates a peer, lists it newest first and gives it to the player's record list, which
 * owns it. Changes to the data only set flags; Flush, Close or SendChanges act on them later. The
 * data object counts as tracked while it has its special class code and its parent entry, which
 * CreateData sets up and Detach removes. Flushing can run script, so code that walks the registry
 * must expect the list to change.
 */
#include "server/shared_objects/shared_object.h"

#include <algorithm>

#include "player/interpreter/function_call.h"
#include "core/base/cstring_utils.h"
#include "core/script/prop_entry.h"
#include "core/script/script_object.h"
#include "core/script/security_scope.h"
#include "core/script/shared_object_tracking.h"
#include "player/loading/clip_loading.h"
#include "player/player.h"
#include "server/connection/net_connection.h"
#include "server/amf/script_method_call.h"

namespace vxm {

SharedObject::SharedObject(Player& owner, ScriptObject* scriptObject)
    : SharedObjectRecord(scriptObject),
      player(owner),
      pinned_(scriptObject),
      root_(owner.collector(), &pinned_, sizeof pinned_) {
  // This count is given back in the destructor; it keeps the script object alive for as long as
  // the peer exists.
  scriptObject->AddRef();
}

SharedObject::~SharedObject() {
  // The collector root scans pinned_, so it is cleared before the field and the count go.
  root_.Clear();
  pinned_ = nullptr;
  if (ScriptObject* o = object()) o->Release();
}

// The two tests are independent: flags 5 (local, persists locally) set only needsSave, flags 1 set
// both marks, and flags 2 only needsSync.
void SharedObject::DataChanged() {
  if ((flags & kSharedObjectPersistsLocally) != 0) needsSave = true;
  if ((flags & kSharedObjectLocal) == 0) needsSync = true;
}

ScriptObject* SharedObject::data() const {
  ScriptObject* so = scriptObject();
  if (so == nullptr) return nullptr;
  SecurityScope scope(player, context);
  PropEntry* e = so->FindSlot(player, player.InternNarrow("data", 8), true);
  if (e == nullptr || !e->value.IsObject()) return nullptr;
  ScriptObject* d = e->value.Object();
  // The class code decides, so an ordinary object in the "data" slot counts as no data.
  return d->classCode() == kClassSharedObjectData ? d : nullptr;
}

bool SharedObject::CreateData() {
  ScriptObject* so = scriptObject();
  if (so == nullptr) return false;
  if (ScriptObject* old = data()) {
    // The old data object is unlinked and made an ordinary object first, otherwise changes to it
    // would still reach this peer.
    RemoveParentEntry(old, so);
    old->setClassCode(kClassObject);
  }
  SecurityScope scope(player, context);
  ScriptValue value = ScriptValue::Undefined();
  if (!value.AssignNewObject(player)) return false;
  ScriptObject* fresh = value.Object();
  fresh->setClassCode(kClassSharedObjectData);
  // A second call meets the read-only slot left by the first, hence kPutForceWrite.
  so->PutProperty(player, player.InternNarrow("data", 8), value,
                  kAttrDontDelete | kAttrReadOnly | kPutForceWrite);
  value.Clear();
  LinkChild(player, so, fresh);
  // Reading the slot back makes true mean that the new object is really in place.
  return data() == fresh;
}

void SharedObject::SetPaths(const SharedObjectPaths& paths) {
  identityPath = paths.identityPath;
  longRelativePath = paths.longRelativePath;
  productPath = paths.productPath;
  filePath = paths.filePath;
  // The file as it lies on disk now, which can differ from filePath; MarkDomainNeedsSave empties
  // it.
  currentFile = paths.existingFilePath;
  productDomainFolder = paths.productDomainFolder;
  domainFolder = paths.domainFolder;
}

void SharedObject::NotifyStatus(const char* code, const char* level) {
  ScriptObject* so = scriptObject();
  if (so == nullptr) return;
  SecurityScope scope(player, context);
  ScriptValue info = ScriptValue::Undefined();
  if (!info.AssignNewObject(player)) return;
  info.Object()->PutStringByName(player, "code", code);
  info.Object()->PutStringByName(player, "level", level);
  if (connection == nullptr) {
    CallObjectHandler(player, so, "onStatus", info);
  } else if (!CallScriptMethod(player, so, "onStatus", &info, 1, nullptr) && StrEqualNoCase(level, "error")) {
    // An error the object does not handle goes to its connection.
    connection->NotifyStatus(nullptr, nullptr, nullptr, info);
  }
  info.Clear();
}

// The order matters for a remote object: the pending changes and the release event need the
// connection, so DropConnection comes last. A local object is finished after the flush.
void SharedObject::Close(bool askUser) {
  if ((flags & kSharedObjectPersistsLocally) != 0) Flush(askUser, 0);
  if (!IsRemote()) return;
  SendChanges(true);
  if (connection == nullptr) return;
  SendEvents(kSoEventRelease, nullptr, 0, name);
  DropConnection();
}

void SharedObject::Detach() {
  if (detached_) return;
  // Set before Close, whose flush may run script, so that a nested Detach returns at once.
  detached_ = true;
  // Close must run while data() still finds the object; once the class code is reset below, it
  // returns null.
  Close(false);
  ScriptObject* so = scriptObject();
  if (ScriptObject* d = data()) {
    RemoveParentEntry(d, so);
    d->setClassCode(kClassObject);
  }
  if (so != nullptr) so->SetNativeData(0);
}

SharedObject* SharedObjectRegistry::Create(ScriptObject* scriptObject) {
  // A script object that already has a peer gives null here, not the existing peer; use Find for
  // that.
  if (scriptObject == nullptr || Find(scriptObject) != nullptr) return nullptr;
  auto* peer = new SharedObject(player_, scriptObject);
  if (peer == nullptr) return nullptr;
  peer->serial = nextSerial_++;
  player_.sharedObjectRecords.Add(peer);
  objects_.insert(objects_.begin(), peer);
  return peer;
}

SharedObject* SharedObjectRegistry::Find(const ScriptObject* scriptObject) const {
  for (SharedObject* o : objects_)
    if (o->scriptObject() == scriptObject) return o;
  return nullptr;
}

SharedObject* SharedObjectRegistry::FindLocal(const std::string& identityPath, bool secure) const {
  for (SharedObject* o : objects_) {
    if ((o->flags & kSharedObjectLocal) == 0 || o->identityPath != identityPath) continue;
    // A secure and a non-secure object may share an identity path, so both have to agree.
    if (((o->flags & kSharedObjectSecure) != 0) == secure) return o;
  }
  return nullptr;
}

SharedObject* SharedObjectRegistry::FindBySerial(uint32_t serial) const {
  for (SharedObject* o : objects_)
    if (o->serial == serial) return o;
  return nullptr;
}

void SharedObjectRegistry::FlushAll(bool askUser) {
  // A flush may run script (onStatus): work on a copy of the list.
  const std::vector<SharedObject*> all = objects_;
  for (SharedObject* o : all) {
    // An earlier flush may have dropped this peer. Only the pointer is compared, so a deleted peer
    // is not touched.
    if (std::find(objects_.begin(), objects_.end(), o) == objects_.end()) continue;
    if ((o->flags & kSharedObjectPersistsLocally) == 0) continue;
    SecurityScope scope(player_, o->context);
    o->Flush(askUser, 0);
  }
}

void SharedObjectRegistry::MarkDomainNeedsSave(const std::string& domainFolder) {
  for (SharedObject* o : objects_) {
    if (o->domainFolder != domainFolder) continue;
    o->needsSave = true;
    // The path would otherwise still name a deleted file.
    o->currentFile.clear();
  }
}

void SharedObjectRegistry::DestroyAll() {
  while (!objects_.empty()) {
    SharedObject* o = objects_.front();
    // Taken off the list before Detach, so that script run by its last flush cannot find it there.
    // The loop starts again from the front and so also takes objects added meanwhile.
    objects_.erase(objects_.begin());
    {
      SecurityScope scope(player_, o->context);
      o->Detach();
    }
    // Fetched while the peer still exists; o must not be used after the next call. The scope above
    // has ended by then too.
    ScriptObject* so = o->scriptObject();
    player_.sharedObjectRecords.DropRecordsOf(so);  // deletes the peer
  }
}

}  // namespace vxm
