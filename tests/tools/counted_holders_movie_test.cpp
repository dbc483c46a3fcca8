// When a frame script ends, the counted objects nothing refers to any more
// are freed at once. A movie keeps objects in every way a script can (a
// member, an array element, a prototype, a closure's scope, a watcher, a
// getter, an interval, a clip's variable, a native call's result, the
// camera and microphone records), drops thousands of others, and reads the
// kept ones back on the next frames after making new objects that would
// take the memory of any kept object wrongly freed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/server/temp_user_folders.h"
#include "tests/tools/script_movie.h"

namespace vxm::tools {
namespace {

// Frame 1: keep = new Object() and the holders below, then 3000 dropped
// objects. `mk` makes a closure over a local object {v: its argument} that
// gives its third argument and that text; `mkt` one that traces the text
// and clears the interval keep.id.
constexpr const char kKeep[] = R"(
  function mk(text)
    Push "local", "v", "text"
    ReadVariable
    Push 1
    MakeObject
    DeclareLocalValue
    function (a, b, c)
      Push "c"
      ReadVariable
      Push " "
      Add
      Push "local"
      ReadVariable
      Push "v"
      ReadMember
      Add
      Return
    end
    Return
  end
  function mkt(text)
    Push "local", "v", "text"
    ReadVariable
    Push 1
    MakeObject
    DeclareLocalValue
    function ()
      Push "local"
      ReadVariable
      Push "v"
      ReadMember
      Trace
      Push "keep"
      ReadVariable
      Push "id"
      ReadMember
      Push 1, "clearInterval"
      CallNamed
      Drop
    end
    Return
  end
  Push "keep", 0, "Object"
  ConstructNamed
  WriteVariable
  ; keep.prop = {v: 'member'}
  Push "keep"
  ReadVariable
  Push "prop", "v", "member", 1
  MakeObject
  WriteMember
  ; keep.arr = [{v: 'element'}]
  Push "keep"
  ReadVariable
  Push "arr", "v", "element", 1
  MakeObject
  Push 1
  MakeArray
  WriteMember
  ; keep.child = {}; keep.child.__proto__ = {v: 'prototype'}
  Push "keep"
  ReadVariable
  Push "child", 0
  MakeObject
  WriteMember
  Push "keep"
  ReadVariable
  Push "child"
  ReadMember
  Push "__proto__", "v", "prototype", 1
  MakeObject
  WriteMember
  ; keep.fn = mk('closure')
  Push "keep"
  ReadVariable
  Push "fn", "closure", 1, "mk"
  CallNamed
  WriteMember
  ; keep.watch('w', mk('watcher'))
  Push "watcher", 1, "mk"
  CallNamed
  Push "w", 2, "keep"
  ReadVariable
  Push "watch"
  CallMember
  Drop
  ; keep.addProperty('g', mk('getter'), null)
  Push null, "getter", 1, "mk"
  CallNamed
  Push "g", 3, "keep"
  ReadVariable
  Push "addProperty"
  CallMember
  Drop
  ; keep.id = setInterval(mkt('interval'), 1): it traces once and stops
  Push "keep"
  ReadVariable
  Push "id", 1, "interval", 1, "mkt"
  CallNamed
  Push 2, "setInterval"
  CallNamed
  WriteMember
  ; createEmptyMovieClip('c', 1).held = {v: 'clip'}
  Push 1, "c", 2, "_root"
  ReadVariable
  Push "createEmptyMovieClip"
  CallMember
  Push "held", "v", "clip", 1
  MakeObject
  WriteMember
  ; keep.bounds = c.getBounds(c); keep.bounds.v = 'native result'
  Push "keep"
  ReadVariable
  Push "bounds", "c"
  ReadVariable
  Push 1, "c"
  ReadVariable
  Push "getBounds"
  CallMember
  WriteMember
  Push "keep"
  ReadVariable
  Push "bounds"
  ReadMember
  Push "v", "native result"
  WriteMember
  ; keep.list = Array('array call')
  Push "keep"
  ReadVariable
  Push "list", "array call", 1, "Array"
  CallNamed
  WriteMember
  ; Camera.get().v = 'camera'; Microphone.get().v = 'microphone'
  Push 0, "Camera"
  ReadVariable
  Push "get"
  CallMember
  Push "v", "camera"
  WriteMember
  Push 0, "Microphone"
  ReadVariable
  Push "get"
  CallMember
  Push "v", "microphone"
  WriteMember
  ; 3000 objects made and dropped
  Push 0
  StoreRegister 1
  Drop
drop:
  Push r:1, 3000
  Less
  LogicalNot
  JumpIf dropped
  Push "junk", "v", "dropped", 1
  MakeObject
  WriteVariable
  Push r:1
  Increment
  StoreRegister 1
  Drop
  Jump drop
dropped:
  Push "junk"
  DeleteVariable
  Drop
)";

// Frames 2 and 3: 3000 new objects, each with two members, then the kept
// objects read back.
constexpr const char kReadBack[] = R"(
  Push 0
  StoreRegister 1
  Drop
fill:
  Push r:1, 3000
  Less
  LogicalNot
  JumpIf filled
  Push "fresh", "a", "overwritten", "b", r:1, 2
  MakeObject
  WriteVariable
  Push r:1
  Increment
  StoreRegister 1
  Drop
  Jump fill
filled:
  Push "keep"
  ReadVariable
  Push "prop"
  ReadMember
  Push "v"
  ReadMember
  Trace
  Push "keep"
  ReadVariable
  Push "arr"
  ReadMember
  Push 0
  ReadMember
  Push "v"
  ReadMember
  Trace
  Push "keep"
  ReadVariable
  Push "child"
  ReadMember
  Push "v"
  ReadMember
  Trace
  Push "called", "b", "a", 3, "keep"
  ReadVariable
  Push "fn"
  CallMember
  Trace
  Push "keep"
  ReadVariable
  Push "w", "stored"
  WriteMember
  Push "keep"
  ReadVariable
  Push "w"
  ReadMember
  Trace
  Push "keep"
  ReadVariable
  Push "g"
  ReadMember
  Trace
  Push "c"
  ReadVariable
  Push "held"
  ReadMember
  Push "v"
  ReadMember
  Trace
  Push "keep"
  ReadVariable
  Push "bounds"
  ReadMember
  Push "v"
  ReadMember
  Trace
  Push "keep"
  ReadVariable
  Push "list"
  ReadMember
  Push 0
  ReadMember
  Trace
  Push 0, "Camera"
  ReadVariable
  Push "get"
  CallMember
  Push "v"
  ReadMember
  Trace
  Push 0, "Microphone"
  ReadVariable
  Push "get"
  CallMember
  Push "v"
  ReadMember
  Trace
)";

TEST(CountedHoldersMovieTest, ObjectsKeptInEveryWaySurviveTheFreeingOfDroppedOnes) {
  MovieBuilder movie(8);
  movie.tags().Tag(EncodeFrameActions(AssembleScript(kKeep)));
  movie.tags().FrameEnd();
  for (int frame = 2; frame <= 3; ++frame) {
    movie.tags().Tag(EncodeFrameActions(AssembleScript(kReadBack)));
    movie.tags().FrameEnd();
  }
  test::TempUserFolders user;
  setenv("VXM_TEST_CAMERAS", "Kept Camera=red", 1);
  setenv("VXM_AUDIO_IN", "null", 1);
  const RunResult r = PlayMovie(movie.Build(), 3);
  unsetenv("VXM_AUDIO_IN");
  unsetenv("VXM_TEST_CAMERAS");
  ASSERT_EQ(r.code, 0) << r.err;
  // The interval's closure runs once, before frame 2's script; the watcher
  // answers the store with its own local's text.
  const std::string kept =
      "member\nelement\nprototype\ncalled closure\nstored watcher\nundefined getter\nclip\nnative result\n"
      "array call\ncamera\nmicrophone\n";
  EXPECT_EQ(TracesOf(r), "interval\n" + kept + kept) << r.err;
}

}  // namespace
}  // namespace vxm::tools
