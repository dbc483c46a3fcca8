// Which movie the player starts with: the one its command line names, or
// else the one appended to its own program file, or none.
#pragma once

#include "host/win/projector/appended_movie.h"

namespace vxm {

enum StartupMovieKind : int {
  kStartupNoMovie = 0,
  kStartupCommandLine = 1,
  kStartupAppended = 2,
};

struct StartupMovie {
  int kind = kStartupNoMovie;
  char* path = nullptr;         // MemAlloc UTF-8 path or URL of the command line
  AppendedMovie appended;       // for kStartupAppended
  bool embedded = false;        // the movie comes from the program file
};

// The choice for argv (argv[0] the program) and the program file's path.
// A command-line movie means the program file is not looked at.
bool ChooseStartupMovie(int argc, const char* const* argv, const char* programPath, StartupMovie* movie);
void ReleaseStartupMovie(StartupMovie* movie);

}  // namespace vxm
