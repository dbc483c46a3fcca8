// Inflates the embedded class library movie.
#include "builtins/language/library_inflate.h"

#include <zlib.h>

#include "builtins/language/library_movie.h"
#include "core/memory/mem_alloc.h"

namespace vxm {

uint8_t* InflateLibraryMovie(size_t* size) {
  *size = 0;
  auto* bytes = static_cast<uint8_t*>(MemAlloc(kLibrarySize));
  if (bytes == nullptr) return nullptr;
  uLongf length = static_cast<uLongf>(kLibrarySize);
  // The stream must fill the buffer exactly: anything else is a damaged build.
  if (uncompress(bytes, &length, kLibraryZ, static_cast<uLong>(kLibraryZSize)) != Z_OK || length != kLibrarySize) {
    MemFree(bytes);
    return nullptr;
  }
  *size = length;
  return bytes;
}

}  // namespace vxm
