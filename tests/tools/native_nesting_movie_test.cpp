// Script that re-enters itself through natives (conversions, accessors,
// watchers, sort comparators, broadcast listeners, call and apply) is bounded
// as script nesting is: the movie gets the abort (or the accessor's own
// bound), never a machine-stack overflow, and the player goes on.
#include <gtest/gtest.h>

#include <string>

#include "tests/tools/script_movie.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/movie_builder.h"

namespace vxm::tools {
namespace {

struct Route {
  const char* name;
  const char* script;  // runs after o = {} and before trace("after")
  // Accessors and watchers re-enter only as deep as their own records allow
  // (not at all below version 7, 64 deep from 7) and then leave the stored
  // value: the script goes on. Every other route ends in the abort.
  bool aborts = true;
};

const Route kRoutes[] = {
    {"valueOf", R"(
      Push "o"
      ReadVariable
      Push "valueOf"
      function ()
        Push "this"
        ReadVariable
        Push 1
        Add
        Return
      end
      WriteMember
      Push "o"
      ReadVariable
      Push 1
      Add
      Drop
    )"},
    {"toString", R"(
      Push "o"
      ReadVariable
      Push "toString"
      function ()
        Push "this"
        ReadVariable
        Push 1, "String"
        CallNamed
        Return
      end
      WriteMember
      Push "o"
      ReadVariable
      Push 1, "String"
      CallNamed
      Drop
    )"},
    {"getter", R"(
      Push null
      function ()
        Push "this"
        ReadVariable
        Push "p"
        ReadMember
        Return
      end
      Push "p", 3, "o"
      ReadVariable
      Push "addProperty"
      CallMember
      Drop
      Push "o"
      ReadVariable
      Push "p"
      ReadMember
      Drop
    )", false},
    {"setter", R"(
      function (v)
        Push "this"
        ReadVariable
        Push "p"
        Push "v"
        ReadVariable
        WriteMember
      end
      function ()
        Push 1
        Return
      end
      Push "p", 3, "o"
      ReadVariable
      Push "addProperty"
      CallMember
      Drop
      Push "o"
      ReadVariable
      Push "p", 5
      WriteMember
    )", false},
    {"watcher", R"(
      function (name, was, v)
        Push "this"
        ReadVariable
        Push "p"
        Push "v"
        ReadVariable
        WriteMember
        Push "v"
        ReadVariable
        Return
      end
      Push "p", 2, "o"
      ReadVariable
      Push "watch"
      CallMember
      Drop
      Push "o"
      ReadVariable
      Push "p", 5
      WriteMember
    )", false},
    {"sort", R"(
      Push "a", 3, 2, 1, 3
      MakeArray
      WriteVariable
      Push "cmp"
      function (x, y)
        Push "cmp"
        ReadVariable
        Push 1, "a"
        ReadVariable
        Push "sort"
        CallMember
        Drop
        Push 0
        Return
      end
      WriteVariable
      Push "cmp"
      ReadVariable
      Push 1, "a"
      ReadVariable
      Push "sort"
      CallMember
      Drop
    )"},
    {"broadcast", R"(
      Push "o"
      ReadVariable
      Push "_listeners", "o"
      ReadVariable
      Push 1
      MakeArray
      WriteMember
      Push "o"
      ReadVariable
      Push "broadcastMessage", "XsBroadcaster"
      ReadVariable
      Push "broadcastMessage"
      ReadMember
      WriteMember
      Push "o"
      ReadVariable
      Push "e"
      function ()
        Push "e", 1, "this"
        ReadVariable
        Push "broadcastMessage"
        CallMember
        Drop
      end
      WriteMember
      Push "e", 1, "o"
      ReadVariable
      Push "broadcastMessage"
      CallMember
      Drop
    )"},
    {"call", R"(
      Push "f"
      function ()
        Push "this"
        ReadVariable
        Push 1, "f"
        ReadVariable
        Push "call"
        CallMember
        Drop
      end
      WriteVariable
      Push 0, "f"
      CallNamed
      Drop
    )"},
    {"apply", R"(
      Push "f"
      function ()
        Push "arguments"
        ReadVariable
        Push "this"
        ReadVariable
        Push 2, "f"
        ReadVariable
        Push "apply"
        CallMember
        Drop
      end
      WriteVariable
      Push 0, "f"
      CallNamed
      Drop
    )"},
    // apply calling itself with a list that holds itself: natives only.
    {"apply of apply", R"(
      Push "ap", "Function"
      ReadVariable
      Push "prototype"
      ReadMember
      Push "apply"
      ReadMember
      WriteVariable
      Push "a", 0
      MakeArray
      WriteVariable
      Push "a"
      ReadVariable
      Push 0, "ap"
      ReadVariable
      WriteMember
      Push "a"
      ReadVariable
      Push 1, "a"
      ReadVariable
      WriteMember
      Push "a"
      ReadVariable
      Push "ap"
      ReadVariable
      Push 2, "ap"
      ReadVariable
      Push "apply"
      CallMember
      Drop
    )"},
};

// maxDepth: the script-limits tag's recursion depth, 0 for none.
Bytes RouteMovie(int version, const Route& route, uint16_t maxDepth) {
  MovieBuilder movie(version);
  if (maxDepth != 0) movie.tags().Tag(EncodeScriptLimits(maxDepth, 15));
  movie.tags().Tag(EncodeFrameActions(AssembleScript(std::string(R"(
    Push "before"
    Trace
    Push "o", 0
    MakeObject
    WriteVariable
  )") + route.script + R"(
    Push "after"
    Trace
  )")));
  movie.tags().FrameEnd();
  movie.tags().Tag(EncodeFrameActions(AssembleScript("Push \"next\"\nTrace")));
  movie.tags().FrameEnd();
  return movie.Build();
}

TEST(NativeNestingMovieTest, EveryRouteEndsInTheAbort) {
  // The movie's own recursion limit may be larger: nesting through natives
  // stops at the interpreter's bound all the same.
  for (uint16_t maxDepth : {0, 65535}) {
  for (int version : {6, 7, 8}) {
    for (const Route& route : kRoutes) {
      SCOPED_TRACE(std::string(route.name) + " in version " + std::to_string(version) + ", depth " +
                   std::to_string(maxDepth));
      RunResult r = PlayMovie(RouteMovie(version, route, maxDepth), 2);
      EXPECT_EQ(r.code, 0) << r.err;
      EXPECT_EQ(r.out, route.aborts ? "trace: before\n"
                                    : "trace: before\ntrace: after\ntrace: next\ntrace: before\ntrace: after\n");
    }
  }
  }
}

}  // namespace
}  // namespace vxm::tools
