// Writing a projector: a copy of the player program with a movie appended
// and its trailer, so that the copy plays that movie when started without
// one. A movie the program already carries is replaced, not followed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vxm {

class Player;

// Writes the copy to a temporary file beside the target and renames it over
// the target only when it is complete (executable for the user as the
// program is); an existing file at the target is left as it was on any
// failure. False when the program cannot be read or the copy not written.
bool WriteProjector(const char* programPath, const uint8_t* movie, size_t length, const char* targetPath);

// Level 0's whole movie, when it was opened and has arrived completely.
bool RootMovieBytes(Player& player, const uint8_t** bytes, size_t* length);
// WriteProjector with level 0's whole movie; false without one.
bool SaveRootMovieAsProjector(Player& player, const char* programPath, const char* targetPath);

}  // namespace vxm
