// Paths in a movie's encoding: UTF-8 for movies of version 6 and later,
// the system code page before (and as they are without a movie). The file
// layer takes UTF-8; these convert at the boundary.
#pragma once

namespace vxm {

constexpr int kNoMovie = 0;

// New MemAlloc UTF-8 path for the file layer; null for a null or empty path
// or when the conversion fails.
char* MoviePathToFilePath(const char* path, int movieVersion);
// New MemAlloc name in the movie's encoding for a UTF-8 name of the file
// layer (a directory entry, a temporary file name).
char* FileNameToMovieText(const char* utf8, int movieVersion);

}  // namespace vxm
