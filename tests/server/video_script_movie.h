// A movie for stream runs: a video character of w x h placed as "vid" over
// the whole stage, and a first frame that runs the script and stops. A local
// movie asks for the network by default (it may then read no local files).
#pragma once

#include <string>

#include "tests/player/loading/script_movie.h"
#include "tools/lib/media_tags.h"

namespace vxm::test {

inline tools::Bytes VideoScriptMovie(const std::string& script, int w, int h,
                                     uint32_t attributes = kMovieUsesNetwork) {
  tools::MovieBuilder movie(8);
  movie.FrameRate(0x3C00);
  movie.FrameRect(tools::RectRecord{0, w * 20, 0, h * 20});
  movie.tags().Tag(tools::EncodeMovieAttributes(attributes));
  movie.tags().Tag(tools::EncodeVideoStream({1, 0, uint16_t(w), uint16_t(h), 0x02, 2}));
  movie.tags().Tag(tools::EncodeNamedPlacement(1, 1, "vid"));
  movie.tags().Tag(tools::EncodeFrameActions(AssembleScript(script + "Stop\n")));
  movie.tags().FrameEnd();
  return movie.Build();
}

}  // namespace vxm::test
