// Appends a movie to a program file with the trailer that the player looks
// for: vxm_append_movie PROGRAM MOVIE
#include <cstdio>
#include <vector>

#include "host/win/projector/appended_movie.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s PROGRAM MOVIE\n", argv[0]);
    return 2;
  }
  std::vector<unsigned char> movie;
  FILE* file = fopen(argv[2], "rb");
  if (file != nullptr) {
    unsigned char buffer[65536];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, file)) > 0) movie.insert(movie.end(), buffer, buffer + got);
    if (ferror(file)) movie.clear();
    fclose(file);
  }
  if (movie.empty() || movie.size() > 0xFFFFFFF0u) {
    fprintf(stderr, "%s: cannot read the movie %s\n", argv[0], argv[2]);
    return 1;
  }
  if (!vxm::AppendMovieWithTrailer(argv[1], movie.data(), static_cast<uint32_t>(movie.size()))) {
    fprintf(stderr, "%s: cannot append to %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}
