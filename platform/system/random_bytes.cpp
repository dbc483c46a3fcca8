/*
 * Asks getrandom again after an interrupted or short read until the buffer is full; a count of
 * zero succeeds without any call.
 */
#include "platform/system/random_bytes.h"

#include <cerrno>
#include <sys/random.h>

namespace vxm {

bool GetRandomBytes(void* buffer, size_t count) {
  unsigned char* p = static_cast<unsigned char*>(buffer);
  while (count > 0) {
    ssize_t n = getrandom(p, count, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace vxm
