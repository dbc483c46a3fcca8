// A few small movies that together use every tag the player reads; the
// seeds of the movie fuzz targets and the round-trip tests.
#pragma once

#include <string>
#include <vector>

#include "tools/lib/movie_bytes.h"

namespace vxm::tools {

struct SampleMovie {
  std::string name;
  Bytes file;
};

std::vector<SampleMovie> SampleMovies();

}  // namespace vxm::tools
