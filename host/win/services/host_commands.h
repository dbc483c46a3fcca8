// Pieces of the host commands that need no player: the host's reading of a
// boolean argument, who may run which command, and the "exec" program path.
#pragma once

#include <cstddef>

namespace vxm {

// 1 when the text reads as a non-zero number (NaN counts) or equals "true"
// or "yes" in any ASCII case; else 0.
int ParseHostBool(const char* text);

// Where a movie comes from, for the commands that reach beyond the movie.
enum MovieTrust : int {
  kMovieRemote = 0,
  kMovieLocalUntrusted = 1,
  kMovieLocalTrusted = 2,
  kMovieAppended = 3,
};

// "exec", "fullscreen" and "trapallkeys" run only for the appended movie
// or a locally trusted one; the other commands for every movie.
bool HostCommandAllowed(const char* command, int trust);

constexpr char kCommandFolderName[] = "commands";

// The program that "exec" names: "<player folder>/commands/<argument>" and
// its folder. False (nothing may start) when the argument has anything but
// ASCII letters, digits, '.' and '_', is empty, "." or "..", or the player
// path has no separator after its first character.
bool ExecProgramPath(const char* playerPath, const char* argument, char* program, size_t programCapacity,
                     char* folder, size_t folderCapacity);

}  // namespace vxm
