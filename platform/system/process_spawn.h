// Starting another program: posix_spawn on an exact path with no shell and
// no arguments, in a given working folder; the player does not wait for it.
#pragma once

namespace vxm {

// Starts the regular executable file at path (no symbolic link) with folder
// as its working directory; false when it cannot be started.
bool SpawnProgramInFolder(const char* path, const char* folder);

}  // namespace vxm
