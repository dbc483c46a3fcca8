/*
 * Builds an absolute path in the caller's buffer without resolving "." or ".." or checking that
 * the file exists.
 */
#include "platform/system/working_directory.h"

#include <unistd.h>

#include <cstring>

namespace vxm {

bool AbsolutePathOf(const char* path, char* out, size_t capacity) {
  if (path == nullptr || path[0] == 0 || out == nullptr || capacity == 0) return false;
  const size_t length = std::strlen(path);
  if (path[0] == '/') {
    if (length + 1 > capacity) return false;
    std::memcpy(out, path, length + 1);
    return true;
  }
  if (getcwd(out, capacity) == nullptr) return false;
  size_t at = std::strlen(out);
  const bool slash = at > 0 && out[at - 1] == '/';
  // Counts the joining slash and the terminator: "/home" and "a" need 5 + 1 + 1 + 1 = 8 bytes.
  if (at + (slash ? 0 : 1) + length + 1 > capacity) return false;
  if (!slash) out[at++] = '/';
  std::memcpy(out + at, path, length + 1);
  return true;
}

}  // namespace vxm
