// The process's working directory, for paths given relative to it (a movie
// named on the command line).
#pragma once

#include <cstddef>

namespace vxm {

// The absolute form of a POSIX path into out (terminated): an absolute path
// as it is, a relative one after the working directory and a '/'. False for
// a null or empty path, no working directory, or when out is too small.
bool AbsolutePathOf(const char* path, char* out, size_t capacity);

}  // namespace vxm
