// Named memory shared with the user's other processes, and a lock kept in
// such memory. Objects are made readable and writable by their owner only;
// one that belongs to another user, or that others may open, is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vxm {

// The name of a shared object of this user: "/" + base + "-" + uid. The
// environment variable VXM_SHARED_MEMORY_SUFFIX (letters, digits, '_'; set
// only by tests, so that concurrent runs keep apart) adds "-" + suffix.
std::string UserSharedObjectName(const char* base);

class SharedMemoryView {
 public:
  SharedMemoryView() = default;
  ~SharedMemoryView() { Close(); }
  SharedMemoryView(const SharedMemoryView&) = delete;
  SharedMemoryView& operator=(const SharedMemoryView&) = delete;

  // Opens the object, making it (zero-filled) when missing, and maps all of
  // its size bytes. False when it cannot be made or mapped, belongs to
  // another user, is open to others, or exists with another size.
  bool Open(const std::string& name, size_t size);
  void Close();
  uint8_t* data() const { return data_; }
  size_t size() const { return size_; }

  // Unlinks the named object; mappings that exist stay valid.
  static bool Remove(const std::string& name);

 private:
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

// A mutex shared by the processes that open it by name. When its owner dies
// holding it, the next locker gets it with kOwnerDied (the mutex is usable
// again at once).
class SharedMutex {
 public:
  enum LockResult { kLocked, kOwnerDied, kTimedOut, kFailed };

  SharedMutex() = default;
  ~SharedMutex() { Close(); }
  SharedMutex(const SharedMutex&) = delete;
  SharedMutex& operator=(const SharedMutex&) = delete;

  // Opens the mutex, making it when missing; false when it cannot be made,
  // or the object holds something else.
  bool Open(const std::string& name);
  void Close();
  bool IsOpen() const { return record_ != nullptr; }

  // Waits at most timeoutMs. A thread that holds it already gets kFailed.
  LockResult Lock(uint32_t timeoutMs);
  void Unlock();

 private:
  struct Record;
  Record* record_ = nullptr;
};

}  // namespace vxm
