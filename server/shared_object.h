// SharedObject: the native peer of a script SharedObject (class code 19),
// which keeps its "data" object (class code 20) in a file of its domain, and
// the registry of a player's peers. Changes inside data reach the peer
// through the change tracking of the runtime (it is the object's record).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/memory/gc_root.h"
#include "core/script/shared_object_records.h"
#include "server/shared_object_paths.h"

namespace vxm {

class Player;
class ScriptObject;
struct SecurityContext;
struct SecurityContextRecord;

enum SharedObjectFlag : uint32_t {
  kSharedObjectPersistsLocally = 1,
  kSharedObjectPersistsOnServer = 2,
  kSharedObjectLocal = 4,
  kSharedObjectSecure = 8,
};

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
  // Writes a locally persistent object (asking when askUser).
  void Close(bool askUser);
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

 private:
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
  // Every object written without asking, detached and dropped.
  void DestroyAll();

 private:
  Player& player_;
  std::vector<SharedObject*> objects_;  // newest first; owned by the runtime's record list
  uint32_t nextSerial_ = 1;
};

}  // namespace vxm
