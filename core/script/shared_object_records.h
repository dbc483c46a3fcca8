// The runtime's records of the shared objects in use: each belongs to the
// script object of its shared object and is destroyed when that object dies
// (reaped by its count, or left unmarked by a collection).
#pragma once

#include <cstddef>
#include <cstdint>

namespace vxm {

class GarbageCollector;
class ScriptObject;

class SharedObjectRecord {
 public:
  explicit SharedObjectRecord(ScriptObject* object) : object_(object) {}
  virtual ~SharedObjectRecord() = default;
  SharedObjectRecord(const SharedObjectRecord&) = delete;
  SharedObjectRecord& operator=(const SharedObjectRecord&) = delete;

  static void* operator new(size_t size) noexcept;
  static void operator delete(void* pointer);

  // Not a reference: the record never keeps its object alive.
  ScriptObject* object() const { return object_; }
  // A member of the object's data changed: the record notes that it must be
  // saved or sent.
  virtual void DataChanged() {}
  // Deleted members of the data stay as hidden undefined values (they must
  // be sent as deletions).
  virtual bool KeepsDeletedMembers() const { return false; }

 private:
  friend class SharedObjectRecordList;
  ScriptObject* object_;
  SharedObjectRecord* next_ = nullptr;
};

class SharedObjectRecordList {
 public:
  SharedObjectRecordList() = default;
  ~SharedObjectRecordList() { DestroyAll(); }
  SharedObjectRecordList(const SharedObjectRecordList&) = delete;
  SharedObjectRecordList& operator=(const SharedObjectRecordList&) = delete;

  // The list takes the record (null is ignored).
  void Add(SharedObjectRecord* record);
  // The first record of the object, or null.
  SharedObjectRecord* Find(const void* object) const;
  // Destroys every record of the object; how many went.
  int DropRecordsOf(const void* object);
  // Destroys every record whose object the collection that just finished
  // left unmarked.
  void DropUnmarked(const GarbageCollector* gc);
  void DestroyAll();
  int count() const;

 private:
  SharedObjectRecord* head_ = nullptr;
};

}  // namespace vxm
