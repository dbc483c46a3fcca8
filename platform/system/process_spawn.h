// Starting another program: posix_spawn on an exact path with no shell and
// no arguments, in a given working folder; the player does not wait for it.
// Desktop helpers (the URL opener, the file chooser) are found on PATH and
// get their arguments as separate words, never through a shell.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vxm {

// Starts the regular executable file at path (no symbolic link) with folder
// as its working directory; false when it cannot be started.
bool SpawnProgramInFolder(const char* path, const char* folder);

// Starts a program found on PATH with the arguments as its argv[1..]; the
// child is reaped in the background. False when it could not be started.
bool SpawnDetached(const char* program, const std::vector<std::string>& args);

// Runs a program found on PATH, collects at most maxBytes of its standard
// output (the rest is read and dropped) and waits for it. False when it
// could not be started; *exitCode is its exit status (-1 when killed).
bool RunAndCapture(const char* program, const std::vector<std::string>& args, size_t maxBytes, std::string* out,
                   int* exitCode);

}  // namespace vxm
