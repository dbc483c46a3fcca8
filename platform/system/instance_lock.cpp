#include "platform/system/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace vxm {
namespace {

// The lock file of a name; empty for a name that is not plain letters and digits.
std::string LockPath(const std::string& name) {
  if (name.empty() || name.size() > 64) return {};
  for (char c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) return {};
  }
  const char* folder = std::getenv("XDG_RUNTIME_DIR");
  if (folder == nullptr || folder[0] != '/') folder = "/tmp";
  return std::string(folder) + "/" + name + ".lock";
}

int OpenLock(const std::string& name) {
  const std::string path = LockPath(name);
  if (path.empty()) return -1;
  return open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
}

}  // namespace

bool IsInstanceLockHeld(const std::string& name) {
  const int descriptor = OpenLock(name);
  if (descriptor < 0) return false;
  const bool held = flock(descriptor, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(descriptor);  // lets go of the lock when the probe took it
  return held;
}

int HoldInstanceLock(const std::string& name) {
  const int descriptor = OpenLock(name);
  if (descriptor < 0) return -1;
  if (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
    close(descriptor);
    return -1;
  }
  return descriptor;
}

}  // namespace vxm
