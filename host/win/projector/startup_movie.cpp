/*
 * Picks the start-up movie from the command tail first and the program file second; the caller
 * gives the result back through ReleaseStartupMovie.
 */
#include "host/win/projector/startup_movie.h"

#include "core/memory/mem_alloc.h"
#include "host/win/projector/command_line.h"

namespace vxm {

bool ChooseStartupMovie(int argc, const char* const* argv, const char* programPath, StartupMovie* movie) {
  *movie = StartupMovie{};
  char* tail = JoinCommandTail(argc, argv);
  if (tail == nullptr) return false;
  movie->path = MoviePathFromTail(tail);
  const bool named = tail[0] != 0;
  MemFree(tail);
  // An argument that yields no path fails here instead of falling back to the appended movie.
  if (named) {
    movie->kind = kStartupCommandLine;
    return movie->path != nullptr;
  }
  if (programPath != nullptr && FindAppendedMovie(programPath, &movie->appended)) {
    movie->kind = kStartupAppended;
    movie->embedded = true;
  }
  return true;
}

void ReleaseStartupMovie(StartupMovie* movie) {
  MemFree(movie->path);
  *movie = StartupMovie{};
}

}  // namespace vxm
