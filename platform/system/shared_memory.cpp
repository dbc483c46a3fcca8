/*
 * Maps POSIX shared memory objects into the process, either as plain bytes or as a record that
 * holds a process-shared mutex. Both Open methods drop any earlier mapping, get a descriptor from
 * OpenPrivate, and accept only an object that is still empty or has exactly the expected size. The
 * descriptor is closed before they return, since a mapping outlives it. Lock and Unlock work on
 * the mapped record, so they need a successful Open first.
 */
#include "platform/system/shared_memory.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>

namespace vxm {
namespace {

// Stored in Record::ready only once the mutex is initialised. A new object is zero-filled, so 0
// there means the mutex is still to be made.
constexpr uint32_t kMutexReady = 0x4C4F434Bu;  // "LOCK"

// Opens (making when missing) the object, private to this user; -1 when it
// is someone else's or readable by others.
int OpenPrivate(const std::string& name, struct stat* info) {
  const int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  // The mode passed to shm_open applies only to an object it creates, so an existing one is
  // checked here: 0600 passes, while 0640 & 077 leaves 040 and is refused.
  if (fstat(fd, info) != 0 || info->st_uid != geteuid() || (info->st_mode & 077) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

std::string UserSharedObjectName(const char* base) {
  std::string name = "/";
  name += base;
  name += "-" + std::to_string(unsigned(geteuid()));
  const char* suffix = std::getenv("VXM_SHARED_MEMORY_SUFFIX");
  if (suffix != nullptr && *suffix != 0) {
    std::string clean;
    // Other characters are dropped, not refused: "a/b" gives "ab", so the variable cannot put a
    // slash into the name.
    for (const char* c = suffix; *c != 0 && clean.size() < 64; ++c) {
      const bool allowed = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') ||
                           *c == '_';
      if (allowed) clean += *c;
    }
    if (!clean.empty()) name += "-" + clean;
  }
  return name;
}

bool SharedMemoryView::Open(const std::string& name, size_t size) {
  Close();
  struct stat info;
  const int fd = OpenPrivate(name, &info);
  if (fd < 0) return false;
  bool ok = true;
  if (info.st_size == 0) {
    ok = ftruncate(fd, off_t(size)) == 0;
  } else if (size_t(info.st_size) != size) {
    ok = false;
  }
  void* mapped = ok ? mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
  close(fd);
  if (mapped == MAP_FAILED) return false;
  data_ = static_cast<uint8_t*>(mapped);
  size_ = size;
  return true;
}

void SharedMemoryView::Close() {
  if (data_ != nullptr) munmap(data_, size_);
  data_ = nullptr;
  size_ = 0;
}

bool SharedMemoryView::Remove(const std::string& name) { return shm_unlink(name.c_str()) == 0; }

struct SharedMutex::Record {
  uint32_t ready;
  uint32_t reserved;
  pthread_mutex_t mutex;
};

bool SharedMutex::Open(const std::string& name) {
  Close();
  struct stat info;
  const int fd = OpenPrivate(name, &info);
  if (fd < 0) return false;
  // Whoever makes the record holds the file lock meanwhile; a maker that
  // died half-way leaves the ready word unset and the next opener finishes.
  bool ok = flock(fd, LOCK_EX) == 0 && fstat(fd, &info) == 0;
  // The size was read again under the file lock, because another process may have sized the object
  // after OpenPrivate looked at it.
  if (ok && info.st_size == 0) ok = ftruncate(fd, sizeof(Record)) == 0;
  else if (ok && size_t(info.st_size) != sizeof(Record)) ok = false;
  void* mapped = ok ? mmap(nullptr, sizeof(Record), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
  if (mapped != MAP_FAILED) {
    auto* record = static_cast<Record*>(mapped);
    if (__atomic_load_n(&record->ready, __ATOMIC_ACQUIRE) == 0) {
      pthread_mutexattr_t attributes;
      // Robust makes a dead owner show up as EOWNERDEAD instead of blocking waiters for good;
      // error checking makes a second lock by the same thread fail instead of deadlocking.
      pthread_mutexattr_init(&attributes);
      pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
      pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
      pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_ERRORCHECK);
      const bool made = pthread_mutex_init(&record->mutex, &attributes) == 0;
      pthread_mutexattr_destroy(&attributes);
      // The release store pairs with the acquire loads, so whoever sees the ready word also sees
      // the finished mutex.
      if (made) __atomic_store_n(&record->ready, kMutexReady, __ATOMIC_RELEASE);
    }
    if (__atomic_load_n(&record->ready, __ATOMIC_ACQUIRE) == kMutexReady) {
      record_ = record;
    } else {
      munmap(mapped, sizeof(Record));
    }
  }
  flock(fd, LOCK_UN);
  close(fd);
  return record_ != nullptr;
}

void SharedMutex::Close() {
  if (record_ != nullptr) munmap(record_, sizeof(Record));
  record_ = nullptr;
}

SharedMutex::LockResult SharedMutex::Lock(uint32_t timeoutMs) {
  if (record_ == nullptr) return kFailed;
  timespec until;
  clock_gettime(CLOCK_REALTIME, &until);
  // The timed lock takes an absolute time, not a duration. With the clock at 10.7 s, 1500 ms gives
  // 11 s and 1,200,000,000 ns, which the carry below turns into 12.2 s.
  until.tv_sec += time_t(timeoutMs / 1000);
  until.tv_nsec += long(timeoutMs % 1000) * 1000000L;
  if (until.tv_nsec >= 1000000000L) {
    until.tv_sec += 1;
    until.tv_nsec -= 1000000000L;
  }
  const int result = pthread_mutex_timedlock(&record_->mutex, &until);
  if (result == 0) return kLocked;
  if (result == EOWNERDEAD) {
    // Ours now; without this every later lock would fail for good.
    pthread_mutex_consistent(&record_->mutex);
    return kOwnerDied;
  }
  return result == ETIMEDOUT ? kTimedOut : kFailed;
}

void SharedMutex::Unlock() {
  if (record_ != nullptr) pthread_mutex_unlock(&record_->mutex);
}

}  // namespace vxm
