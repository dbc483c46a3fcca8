// Writes the sample movies into a folder: the seed corpus of the movie fuzz
// targets (tests/fuzz/corpus/movie_reader_fuzz).
#include <cstdio>
#include <fstream>
#include <string>

#include "tools/lib/sample_movies.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  for (const vxm::tools::SampleMovie& movie : vxm::tools::SampleMovies()) {
    std::string path = std::string(argv[1]) + "/" + movie.name;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(movie.file.data()), static_cast<std::streamsize>(movie.file.size()));
    if (!out) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
