/*
 * Converts paths and names between a movie's encoding and UTF-8; from version 6 on, or without a
 * movie, the text is only copied.
 */
#include "host/win/services/movie_paths.h"

#include "core/base/code_pages.h"
#include "core/base/cstring_utils.h"
#include "core/memory/mem_alloc.h"

namespace vxm {

char* MoviePathToFilePath(const char* path, int movieVersion) {
  if (path == nullptr || path[0] == 0) return nullptr;
  if (movieVersion == kNoMovie || movieVersion >= 6) return StrDup(path);
  char* utf8 = MultiByteToUtf8(path, 6);
  // An empty result from a non-empty path counts as a failed conversion.
  if (utf8 != nullptr && utf8[0] == 0) {
    MemFree(utf8);
    return nullptr;
  }
  return utf8;
}

char* FileNameToMovieText(const char* utf8, int movieVersion) {
  if (utf8 == nullptr) return nullptr;
  if (movieVersion == kNoMovie || movieVersion >= 6) return StrDup(utf8);
  return Utf8ToMultiByte(utf8);
}

}  // namespace vxm
