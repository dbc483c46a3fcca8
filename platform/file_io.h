// Plain files for the player's own written files (reports, settings).
#pragma once

#include <cstddef>
#include <cstdint>

namespace vxm {

enum FileOpenMode : int {
  kFileReadWriteCreateAlways = 2,  // an existing file is replaced
};

struct FileHandle {
  int descriptor = -1;
};

// False for a null or empty path, an unknown mode, or when the file cannot be opened.
bool FileOpen(FileHandle* file, const char* path, int mode);
// Bytes written; 0 on failure.
size_t FileWrite(FileHandle file, const void* buffer, size_t count);
bool FileClose(FileHandle file);

}  // namespace vxm
