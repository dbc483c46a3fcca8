// Frame loops that read and write members of objects and clips and sum
// timeline variables, played by vxm-run as an author would: a watcher set
// mid-loop, clip members read
// through _root and this, and a version 6 movie that hands its object to a
// function of a version 8 movie on level 1 (each movie keeps its own case
// rule for the same object's members).
#include <gtest/gtest.h>

#include <string>

#include "tests/tools/script_movie.h"
#include "tools/lib/action_assembler.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/movie_builder.h"

namespace vxm::tools {
namespace {

// o = {a: 0}; for (i = 0; i < 5; i++) { o.a = o.a + 1; if (i == 2)
// o.watch("a", function (p, old, n) { return n + 100; }); } trace(o.a)
constexpr const char kWatchedIncrement[] = R"(
  Push "o", "a", 0, 1
  MakeObject
  WriteVariable
  Push "i", 0
  WriteVariable
top:
  Push "i"
  ReadVariable
  Push 5
  Less
  LogicalNot
  JumpIf done
  Push "o"
  ReadVariable
  Push "a"
  Push "o"
  ReadVariable
  Push "a"
  ReadMember
  Push 1
  Add
  WriteMember
  Push "i"
  ReadVariable
  Push 2
  Equals
  LogicalNot
  JumpIf next
  function (p, old, n)
    Push "n"
    ReadVariable
    Push 100
    Add
    Return
  end
  Push "a", 2, "o"
  ReadVariable
  Push "watch"
  CallMember
  Drop
next:
  Push "i", "i"
  ReadVariable
  Increment
  WriteVariable
  Jump top
done:
  Push "o"
  ReadVariable
  Push "a"
  ReadMember
  Trace
)";

// v = 1; for (i = 0; i < 4; i++) { r = _root.v + this.v; this.v = r; } trace(r)
constexpr const char kRootAndThis[] = R"(
  Push "v", 1
  WriteVariable
  Push "i", 0
  WriteVariable
top:
  Push "i"
  ReadVariable
  Push 4
  Less
  LogicalNot
  JumpIf done
  Push "r", "_root"
  ReadVariable
  Push "v"
  ReadMember
  Push "this"
  ReadVariable
  Push "v"
  ReadMember
  Add
  WriteVariable
  Push "this"
  ReadVariable
  Push "v", "r"
  ReadVariable
  WriteMember
  Push "i", "i"
  ReadVariable
  Increment
  WriteVariable
  Jump top
done:
  Push "r"
  ReadVariable
  Trace
)";

// s = 0; for (i = 0; i < 6; i++) { s = s + i; if (i == 3) _root.watch("s",
// function (p, old, n) { return n * 2; }); } trace(s); s = "a"; s = s + i;
// trace(s)
constexpr const char kWatchedSum[] = R"(
  Push "s", 0
  WriteVariable
  Push "i", 0
  WriteVariable
top:
  Push "i"
  ReadVariable
  Push 6
  Less
  LogicalNot
  JumpIf done
  Push "s", "s"
  ReadVariable
  Push "i"
  ReadVariable
  Add
  WriteVariable
  Push "i"
  ReadVariable
  Push 3
  Equals
  LogicalNot
  JumpIf next
  function (p, old, n)
    Push "n"
    ReadVariable
    Push 2
    NumMultiply
    Return
  end
  Push "s", 2, "_root"
  ReadVariable
  Push "watch"
  CallMember
  Drop
next:
  Push "i", "i"
  ReadVariable
  Increment
  WriteVariable
  Jump top
done:
  Push "s"
  ReadVariable
  Trace
  Push "s", "a"
  WriteVariable
  Push "s", "s"
  ReadVariable
  Push "i"
  ReadVariable
  Add
  WriteVariable
  Push "s"
  ReadVariable
  Trace
)";

TEST(MemberLoopsMovieTest, ATimelineSumWatchedFromMidLoopThenMadeAString) {
  for (int version : {6, 7, 8}) {
    SCOPED_TRACE(version);
    // 0+1+2+3 = 6; then (6+4)*2 = 20, (20+5)*2 = 50; the watcher makes "a" NaN.
    EXPECT_EQ(TraceScript(version, kWatchedSum), "50\nNaN\n");
  }
}

TEST(MemberLoopsMovieTest, AWatcherSetMidLoopTakesTheWritesAfterIt) {
  for (int version : {6, 7, 8}) {
    SCOPED_TRACE(version);
    EXPECT_EQ(TraceScript(version, kWatchedIncrement), "205\n");
  }
}

TEST(MemberLoopsMovieTest, RootAndThisMembersReadInAFrameLoop) {
  for (int version : {6, 8}) {
    SCOPED_TRACE(version);
    EXPECT_EQ(TraceScript(version, kRootAndThis), "16\n");
  }
}

// The version 8 movie: ready = true; function bump(o) { for (k = 0; k < 3;
// k++) o.a = o.a + 1; trace(o.a); trace(o.A + 0); }
constexpr const char kBumpingLibrary[] = R"(
  Push "ready", true
  WriteVariable
  function bump(o)
    Push "k", 0
    WriteVariable
  top:
    Push "k"
    ReadVariable
    Push 3
    Less
    LogicalNot
    JumpIf done
    Push "o"
    ReadVariable
    Push "a"
    Push "o"
    ReadVariable
    Push "a"
    ReadMember
    Push 1
    Add
    WriteMember
    Push "k", "k"
    ReadVariable
    Increment
    WriteVariable
    Jump top
  done:
    Push "o"
    ReadVariable
    Push "a"
    ReadMember
    Trace
    Push "o"
    ReadVariable
    Push "A"
    ReadMember
    Push 0
    Add
    Trace
  end
)";

// Every frame of the version 6 movie: once level 1 is ready, x = {a: 1};
// _level1.bump(x); three times x.A = x.A + 10; trace(x.a).
constexpr const char kCallingFrame[] = R"(
  Push "done"
  ReadVariable
  JumpIf skip
  Push "_level1"
  ReadVariable
  Push "ready"
  ReadMember
  LogicalNot
  JumpIf skip
  Push "done", true
  WriteVariable
  Push "x", "a", 1, 1
  MakeObject
  WriteVariable
  Push "x"
  ReadVariable
  Push 1, "_level1"
  ReadVariable
  Push "bump"
  CallMember
  Drop
  Push "j", 0
  WriteVariable
top:
  Push "j"
  ReadVariable
  Push 3
  Less
  LogicalNot
  JumpIf last
  Push "x"
  ReadVariable
  Push "A"
  Push "x"
  ReadVariable
  Push "A"
  ReadMember
  Push 10
  Add
  WriteMember
  Push "j", "j"
  ReadVariable
  Increment
  WriteVariable
  Jump top
last:
  Push "x"
  ReadVariable
  Push "a"
  ReadMember
  Trace
skip:
)";

TEST(MemberLoopsMovieTest, AVersion6MovieAndAVersion8FunctionKeepTheirOwnCaseRules) {
  const std::string library = WriteMovie("bumping_library.vxm", FrameScriptMovie(8, kBumpingLibrary));
  ActionAssembler load;
  load.OpenUrl(library.substr(library.rfind('/') + 1), "_level1");
  MovieBuilder movie(6);
  movie.tags().Tag(EncodeFrameActions(load.End().Finish()));
  movie.tags().FrameEnd();
  const Bytes calling = AssembleScript(kCallingFrame);
  for (int frame = 0; frame < 8; ++frame) {
    movie.tags().Tag(EncodeFrameActions(calling));
    movie.tags().FrameEnd();
  }
  const std::string main = WriteMovie("calling_movie.vxm", movie.Build());
  RunResult r = RunTool({"--trace", "--frames", "9", main});
  EXPECT_EQ(r.code, 0) << r.err;
  // bump counts a up in its own case rule and finds no A; the version 6
  // loop then writes A, which is a for it.
  EXPECT_EQ(TracesOf(r), "4\nNaN\n34\n");
}

}  // namespace
}  // namespace vxm::tools
