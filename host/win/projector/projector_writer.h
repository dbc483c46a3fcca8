// Writing a projector: a copy of the player program with a movie appended
// and its trailer, so that the copy plays that movie when started without
// one. A movie the program already carries is replaced, not followed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vxm {

// Writes the copy to a temporary file beside the target and renames it over
// the target only when it is complete (executable for the user as the
// program is); an existing file at the target is left as it was on any
// failure. False when the program cannot be read or the copy not written.
bool WriteProjector(const char* programPath, const uint8_t* movie, size_t length, const char* targetPath);

}  // namespace vxm
