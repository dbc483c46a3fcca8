/*
 * Writes files through POSIX descriptors held in a small handle that callers copy and must close
 * once.
 */
#include "platform/file_io.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace vxm {

bool FileOpen(FileHandle* file, const char* path, int mode) {
  if (path == nullptr || path[0] == 0 || mode != kFileReadWriteCreateAlways) return false;
  const int descriptor = open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (descriptor < 0) return false;
  file->descriptor = descriptor;
  return true;
}

size_t FileWrite(FileHandle file, const void* buffer, size_t count) {
  if (file.descriptor < 0) return 0;
  const char* bytes = static_cast<const char*>(buffer);
  size_t written = 0;
  while (written < count) {
    const ssize_t n = write(file.descriptor, bytes + written, count - written);
    if (n < 0 && errno == EINTR) continue;
    // A later failure returns 0 even if earlier bytes reached the file. Short writes just
    // continue: 3 of 10 bytes leaves 7 for the next pass.
    if (n <= 0) return 0;
    written += static_cast<size_t>(n);
  }
  return written;
}

bool FileClose(FileHandle file) { return file.descriptor >= 0 && close(file.descriptor) == 0; }

}  // namespace vxm
