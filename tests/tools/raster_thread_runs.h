// Runs of vxm-run on a chosen number of raster threads, for the tests that
// compare the pictures of banded stage passes.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/platform/system/environment_scope.h"
#include "tests/tools/movie_files.h"
#include "tests/tools/run_in_process.h"

namespace vxm::tools {

// Plays the first frame of the movie at path on that many raster threads
// (VXM_RASTER_THREADS) and reads its picture back, locked; `name` names the
// picture's file.
inline void PlayOnRasterThreads(const std::string& path, const std::string& name, const char* threads,
                                PngPicture* picture) {
  const std::string png = TempPath(name + "_" + threads + ".png");
  std::remove(png.c_str());
  RunResult r{2, "", ""};
  {
    test::EnvironmentScope scope("VXM_RASTER_THREADS", threads);
    r = RunTool({"--frames", "1", "--png", png, path});
  }
  ASSERT_EQ(r.code, 0) << r.err;
  ASSERT_TRUE(ReadPng(png, &picture->surface));
  picture->surface.Lock();
}

}  // namespace vxm::tools
