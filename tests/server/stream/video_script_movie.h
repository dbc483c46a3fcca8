// A movie for stream runs: a video character of w x h placed as "vid" over
// the whole stage, and a first frame that runs the script and stops. A local
// movie asks for the network by default (it may then read no local files).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "tests/tools/script_movie.h"
#include "tests/tools/h263_test_video.h"
#include "tests/tools/run_in_process.h"
#include "tools/lib/media_tags.h"

namespace vxm::test {

inline tools::Bytes VideoScriptMovie(const std::string& script, int w, int h,
                                     uint32_t attributes = tools::kMovieUsesNetwork, int version = 8) {
  tools::MovieBuilder movie(version);
  movie.FrameRate(0x3C00);
  movie.FrameRect(tools::RectRecord{0, w * 20, 0, h * 20});
  movie.tags().Tag(tools::EncodeMovieAttributes(attributes));
  movie.tags().Tag(tools::EncodeVideoStream({1, 0, uint16_t(w), uint16_t(h), 0x02, 2}));
  movie.tags().Tag(tools::EncodeNamedPlacement(1, 1, "vid"));
  movie.tags().Tag(tools::EncodeFrameActions(tools::AssembleScript(script + "Stop\n")));
  movie.tags().FrameEnd();
  return movie.Build();
}

struct PictureRun {
  std::vector<std::string> lines;  // the trace lines
  tools::Picture picture;          // the last frame's stage picture
  int width = 0, height = 0;
};

// Plays the movie file in vxm-run on the wall clock (at most 1200 frames).
inline PictureRun PlayForPicture(const std::string& movie) {
  const std::string png = movie + ".png";
  std::remove(png.c_str());
  tools::RunResult r = tools::RunTool({"--realtime", "--frames", "1200", "--trace", "--png", png, movie});
  EXPECT_EQ(r.code, 0) << r.err;
  PictureRun run;
  run.lines = tools::TraceLines(r.out);
  run.picture = tools::ReadPngPicture(png, &run.width, &run.height);
  return run;
}

}  // namespace vxm::test
