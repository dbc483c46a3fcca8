// SharedObject: the native peer of a script SharedObject (class code 19),
// which keeps its "data" object (class code 20) in a file of its domain, and
// the registry of a player's peers. Changes inside data reach the peer
// through the change tracking of the runtime (it is the object's record).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/memory/gc_root.h"
#include "core/script/script_value.h"
#include "core/script/shared_object_records.h"
#include "server/shared_objects/shared_object_message.h"
#include "server/shared_objects/shared_object_paths.h"

namespace vxm {

class NetConnection;
class Player;
class ScriptObject;
struct SharedObjectEventSpan;
struct SecurityContext;
struct SecurityContextRecord;

enum SharedObjectFlag : uint32_t {
  kSharedObjectPersistsLocally = 1,
  kSharedObjectPersistsOnServer = 2,
  kSharedObjectLocal = 4,
  kSharedObjectSecure = 8,
};

// The sync state of a member of a remote object's data.
enum SharedSlotState : uint8_t { kSlotInStep = 0, kSlotChanged = 1, kSlotSent = 2, kSlotChangedAgain = 3 };

// Results of SharedObject::Flush.
enum FlushResult : int { kFlushFailed = 0, kFlushDone = 1, kFlushPending = -1 };

class SharedObject : public SharedObjectRecord {
 public:
  // Holds the script object (counted, and as a collector root) until the
  // registry drops the peer.
  SharedObject(Player& player, ScriptObject* scriptObject);
  ~SharedObject() override;

  void DataChanged() override;
  bool KeepsDeletedMembers() const override { return (flags & kSharedObjectLocal) == 0; }

  ScriptObject* scriptObject() const { return object(); }
  // The current "data" object, or null.
  ScriptObject* data() const;
  // A new empty data object, linked for change tracking; false without memory.
  bool CreateData();
  // Takes the paths of a build.
  void SetPaths(const SharedObjectPaths& paths);

  // Reads the object's file (or, when it has none yet, the file at the
  // fallback path, which is then moved to the object's place).
  void Load(const std::string& fallbackPath);
  // The file image of the data; false when it cannot be built.
  bool BuildImage(std::vector<uint8_t>* out, bool* empty);
  // Writes the data when it changed (or minimumBytes asks for room), within
  // the domain's storage limit; may open a storage question (pending).
  FlushResult Flush(bool askUser, uint32_t minimumBytes);
  // The byte size of the file image; 0 when it holds no pair.
  uint32_t ImageSize();
  // Calls onStatus of the script object with {code, level}.
  void NotifyStatus(const char* code, const char* level);
  // Writes a locally persistent object (asking when askUser); a remote one
  // then sends what changed, releases itself and leaves its connection.
  void Close(bool askUser);

  // Remote objects. Connects to the NetConnection (releasing a previous
  // link first); false when it is refused (another URI: status
  // "SharedObject.UriMismatch"). The parameter follows the name after '?'.
  bool ConnectTo(NetConnection* peer, const std::string* parameter);
  // One send event whose body is the values (the handler name first).
  void SendCall(const ScriptValue* values, int count);
  // Sends per second (< 0: once a frame, 0: never by itself); what changed
  // is sent at once.
  void SetFps(double fps);
  // The members changed since the last batch go to the server, at most
  // every sendInterval unless forced, one batch awaiting its answer.
  void SendChanges(bool force);
  // The events of a message from the server for this object.
  void OnSyncEvents(const SharedObjectMessageHeader& header, const std::vector<SharedObjectEventSpan>& events);
  // The link to the connection ends: members sent and not answered are
  // changed again, to go out after the next connect.
  void DropConnection();
  bool IsRemote() const { return (flags & kSharedObjectLocal) == 0; }
  // The end of the link to the script object: written without asking, data
  // no longer tracked.
  void Detach();

  Player& player;
  SecurityContext* context = nullptr;  // the creating movie's
  std::string identityPath, name, uri, longRelativePath;
  std::string productPath, filePath, currentFile, productDomainFolder, domainFolder;
  std::string creatorUrl;
  uint32_t version = 0;
  uint32_t flags = 0;
  uint32_t headerWord = 0;
  bool needsSave = false;
  bool needsSync = false;
  uint32_t serial = 0;
  NetConnection* connection = nullptr;  // while connected
  uint32_t lastSend = 0;                // clock of the last automatic send
  double sendInterval = 0;              // ms between automatic sends; infinite: none
  bool awaitingReply = false;
  bool awaitingUse = true;

 private:
  void SendEvents(uint8_t event, const ScriptValue* values, int count, const std::string& name);
  bool SendMessage(const uint8_t* bytes, uint32_t count);

  ScriptObject* pinned_;  // scanned by root_
  GcRoot root_;
  bool detached_ = false;
};

class SharedObjectRegistry {
 public:
  explicit SharedObjectRegistry(Player& player) : player_(player) {}
  ~SharedObjectRegistry() { DestroyAll(); }
  SharedObjectRegistry(const SharedObjectRegistry&) = delete;
  SharedObjectRegistry& operator=(const SharedObjectRegistry&) = delete;

  // A peer for the script object, put at the front with the next serial
  // number; null without memory.
  SharedObject* Create(ScriptObject* scriptObject);
  SharedObject* Find(const ScriptObject* scriptObject) const;
  SharedObject* FindLocal(const std::string& identityPath, bool secure) const;
  SharedObject* FindBySerial(uint32_t serial) const;
  const std::vector<SharedObject*>& objects() const { return objects_; }

  // Every locally persistent object flushes (asking when askUser).
  void FlushAll(bool askUser);
  // A storage question for the object of that serial was answered.
  void StorageDecided(uint32_t serial, uint32_t needed);
  // The live objects of a domain folder whose files were deleted are written
  // again at their next flush.
  void MarkDomainNeedsSave(const std::string& domainFolder);
  // A message of type 19 from the connection: the object it names (on this
  // connection) takes its events; others are dropped.
  void DeliverSyncMessage(NetConnection* peer, const uint8_t* bytes, size_t count);
  // Every object of the connection leaves it.
  void ConnectionLost(NetConnection* peer);
  // The remote objects send what changed (paced).
  void ServiceRemote();
  SharedObject* FindRemote(const std::string& identityPath, const std::string& uri, uint32_t flags) const;
  // Every object written without asking, detached and dropped.
  void DestroyAll();

 private:
  Player& player_;
  std::vector<SharedObject*> objects_;  // newest first; owned by the runtime's record list
  uint32_t nextSerial_ = 1;
};

}  // namespace vxm
