// Movies whose script-limits tag sets a tiny recursion depth: the first
// script that needs more aborts every script, and the player, its contexts
// and the objects they hold stay sound (frame scripts, clip events, calls).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "tests/tools/script_movie.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/movie_builder.h"

namespace vxm::tools {
namespace {

constexpr uint32_t kLoadEvent = 0x01;
constexpr uint32_t kEnterFrameEvent = 0x02;

// A clip with load and enterFrame actions, a function called by the frame
// script (which calls itself once more), and frames that go on after it; the
// limits are set in the first frame or, once the scripts ran, in the third.
Bytes LimitedMovie(uint16_t depth, int limitFrame) {
  MovieBuilder movie(8);
  if (limitFrame == 1) movie.tags().Tag(EncodeScriptLimits(depth, 15));
  TagStream sprite;
  sprite.FrameEnd();
  movie.tags().Tag(EncodeSprite(3, sprite));
  Placement place;
  place.depth = 1;
  place.characterId = 3;
  place.name = "clip";
  ClipActionData actions;
  actions.version = 8;
  actions.records.push_back({kLoadEvent, 0, AssembleScript("Push \"load\"\nTrace")});
  actions.records.push_back({kEnterFrameEvent, 0, AssembleScript("Push \"enter\"\nTrace")});
  place.clipActions = actions;
  movie.tags().Tag(EncodePlacement(place));
  movie.tags().Tag(EncodeFrameActions(AssembleScript(R"(
    function f(n)
      Push "called "
      Push "n"
      ReadVariable
      Add
      Trace
      Push "n"
      ReadVariable
      Push 2
      Less
      JumpIf deeper
      Return
    deeper:
      Push 2, 1, "f"
      CallNamed
      Drop
    end
    Push "frame"
    Trace
    Push 1, 1, "f"
    CallNamed
    Drop
  )")));
  movie.tags().FrameEnd();
  movie.tags().Tag(EncodeFrameActions(AssembleScript("Push \"second\"\nTrace")));
  movie.tags().FrameEnd();
  if (limitFrame == 3) movie.tags().Tag(EncodeScriptLimits(depth, 15));
  movie.tags().Tag(EncodeFrameActions(AssembleScript("Push \"third\"\nTrace\nPush 1, 1, \"f\"\nCallNamed\nDrop")));
  movie.tags().FrameEnd();
  return movie.Build();
}

TEST(ScriptLimitsMovieTest, TinyRecursionDepthsAbortSoundly) {
  struct Case {
    uint16_t depth;
    int limitFrame;
    const char* traces;
  };
  // The class library is bound by the first script and needs more than two
  // nested contexts itself: those movies abort before their own scripts run.
  // Set later, the depth counts the frame script's context and each call; the
  // run that needs one more aborts, and nothing runs after it.
  constexpr const char* kFull =
      "load\nframe\ncalled 1\ncalled 2\nsecond\nenter\nthird\ncalled 1\ncalled 2\nenter\n"
      "frame\ncalled 1\ncalled 2\nenter\nsecond\nenter\n";
  constexpr const char* kUpToThird = "load\nframe\ncalled 1\ncalled 2\nsecond\nenter\nthird\n";
  constexpr const char* kUpToThirdAndOneCall = "load\nframe\ncalled 1\ncalled 2\nsecond\nenter\nthird\ncalled 1\n";
  const Case cases[] = {
      {0, 1, ""},
      {1, 1, ""},
      {2, 1, ""},
      {256, 1, kFull},
      {0, 3, kUpToThird},
      {1, 3, kUpToThird},
      {2, 3, kUpToThirdAndOneCall},
      {3, 3, kFull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.depth) + " in frame " + std::to_string(c.limitFrame));
    RunResult r = PlayMovie(LimitedMovie(c.depth, c.limitFrame), 4);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(TracesOf(r), c.traces);
  }
}

// The 47-byte movie that the mutated-movie runs found: a script-limits tag
// with depth 0 and a frame script that traces.
TEST(ScriptLimitsMovieTest, TheDepthZeroMovieOfTheMutationRuns) {
  const Bytes movie = {0x4d, 0x58, 0x56, 0x08, 0x2f, 0x00, 0x00, 0x00, 0x78, 0x00, 0x05, 0x5f, 0x00, 0x00, 0x0f, 0xa0,
                       0x00, 0x00, 0x0c, 0x01, 0x00, 0x44, 0x11, 0x00, 0x00, 0x00, 0x00, 0x44, 0x10, 0x00, 0x00, 0x0f,
                       0x00, 0x08, 0x03, 0x96, 0x03, 0x00, 0x00, 0x78, 0x00, 0x26, 0x00, 0x40, 0x00, 0x00, 0x00};
  RunResult r = PlayMovie(movie, 5);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(TracesOf(r), "");
}

}  // namespace
}  // namespace vxm::tools
