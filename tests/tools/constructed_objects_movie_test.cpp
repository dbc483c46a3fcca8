// The links that construction gives an object, as frame scripts see them:
// `__proto__` is neither enumerated nor deletable on any road, and the
// version-6 `constructor` link stays hidden from the movies it is hidden from.
#include <gtest/gtest.h>

#include <string>

#include "tests/tools/script_movie.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/movie_builder.h"

namespace vxm::tools {
namespace {

// check(label, o, C) traces "label: [enumerated names] E D I": whether
// __proto__ is enumerable, whether deleting it succeeded, and then whether
// o is still an instance of C.
constexpr const char kCheck[] = R"(
  function check(label, o, C)
    Push "names", ""
    DeclareLocalValue
    Push "o"
    ReadVariable
    EnumerateObject
  next:
    StoreRegister 0
    Push null
    Equals
    JumpIf listed
    Push "names", "names"
    ReadVariable
    Push r:0
    Add
    Push " "
    Add
    WriteVariable
    Jump next
  listed:
    Push "__proto__", 1, "o"
    ReadVariable
    Push "isPropertyEnumerable"
    CallMember
    StoreRegister 1
    Drop
    Push "o"
    ReadVariable
    Push "__proto__"
    DeleteMember
    StoreRegister 2
    Drop
    Push "o"
    ReadVariable
    Push "C"
    ReadVariable
    IsInstance
    StoreRegister 3
    Drop
    Push "label"
    ReadVariable
    Push ": ["
    Add
    Push "names"
    ReadVariable
    Add
    Push "] "
    Add
    Push r:1
    Add
    Push " "
    Add
    Push r:2
    Add
    Push " "
    Add
    Push r:3
    Add
    Trace
  end
)";

// One object of each construction road, checked against its class.
constexpr const char kRoads[] = R"(
  function F()
    Push "this"
    ReadVariable
    Push "a", 1
    WriteMember
  end
  Push "holder", 0
  MakeObject
  WriteVariable
  Push "holder"
  ReadVariable
  Push "G"
  function ()
  end
  WriteMember
  Push "F"
  ReadVariable
  Push 0, "F"
  ConstructNamed
  Push "F", 3, "check"
  CallNamed
  Drop
  Push "holder"
  ReadVariable
  Push "G"
  ReadMember
  Push 0, "holder"
  ReadVariable
  Push "G"
  ConstructMember
  Push "member", 3, "check"
  CallNamed
  Drop
  Push "Array"
  ReadVariable
  Push 0, "Array"
  ConstructNamed
  Push "Array", 3, "check"
  CallNamed
  Drop
  Push "Object"
  ReadVariable
  Push 0, "Object"
  ConstructNamed
  Push "Object", 3, "check"
  CallNamed
  Drop
  Push "Date"
  ReadVariable
  Push 0, "Date"
  ConstructNamed
  Push "Date", 3, "check"
  CallNamed
  Drop
  Push "Error"
  ReadVariable
  Push 0, "Error"
  ConstructNamed
  Push "Error", 3, "check"
  CallNamed
  Drop
  Push "String"
  ReadVariable
  Push "s", 1, "String"
  ConstructNamed
  Push "String", 3, "check"
  CallNamed
  Drop
  Push "Sub"
  function ()
  end
  WriteVariable
  Push "Sub"
  ReadVariable
  Push "F"
  ReadVariable
  Inherit
  Push "Sub"
  ReadVariable
  Push 0, "Sub"
  ConstructNamed
  Push "extends", 3, "check"
  CallNamed
  Drop
  Push "F"
  ReadVariable
  Push "Sub"
  ReadVariable
  Push "prototype"
  ReadMember
  Push "prototype", 3, "check"
  CallNamed
  Drop
)";

TEST(ConstructedObjectsMovieTest, ProtoLinkIsHiddenAndKeptOnEveryRoad) {
  const std::string expected =
      "F: [a ] false false true\n"
      "member: [] false false true\n"
      "Array: [] false false true\n"
      "Object: [] false false true\n"
      "Date: [] false false true\n"
      "Error: [toString name message ] false false true\n"
      "String: [] false false true\n"
      "extends: [] false false true\n"
      "prototype: [] false false true\n";
  for (int version : {6, 7, 8}) {
    SCOPED_TRACE(version);
    EXPECT_EQ(TraceScript(version, std::string(kCheck) + kRoads), expected);
  }
}

// A clip made from an exported symbol whose class was registered: the class
// is constructed on the clip's own object.
TEST(ConstructedObjectsMovieTest, ProtoLinkOfARegisteredClipClass) {
  const std::string script = std::string(kCheck) + R"(
    function Widget()
    end
    Push "Widget"
    ReadVariable
    Push "widget", 2, "Object"
    ReadVariable
    Push "registerClass"
    CallMember
    Drop
    Push 1, "made", "widget", 3, "_root"
    ReadVariable
    Push "attachMovie"
    CallMember
    Drop
    Push "Widget"
    ReadVariable
    Push "_root"
    ReadVariable
    Push "made"
    ReadMember
    Push "clip", 3, "check"
    CallNamed
    Drop
  )";
  for (int version : {6, 7, 8}) {
    SCOPED_TRACE(version);
    MovieBuilder movie(version);
    TagStream sprite;
    sprite.FrameEnd();
    movie.tags().Tag(EncodeSprite(5, sprite));
    movie.tags().Tag(EncodeExports({{5, "widget"}}));
    movie.tags().Tag(EncodeFrameActions(AssembleScript(script)));
    movie.tags().FrameEnd();
    RunResult r = PlayMovie(movie.Build());
    EXPECT_EQ(TracesOf(r), "clip: [] false false true\n") << r.err;
  }
}

// B.prototype = new A(); made = new B(): the constructor link that `new` puts
// below version 7 is seen by a version-5 movie only.
TEST(ConstructedObjectsMovieTest, ConstructorLinkByVersion) {
  const std::string script = R"(
    function A()
    end
    function B()
    end
    Push "B"
    ReadVariable
    Push "prototype", 0, "A"
    ConstructNamed
    WriteMember
    Push "made", 0, "B"
    ConstructNamed
    WriteVariable
    Push "made"
    ReadVariable
    Push "constructor"
    ReadMember
    Push "B"
    ReadVariable
    Identical
    Trace
    Push "made"
    ReadVariable
    Push "constructor"
    ReadMember
    Push "A"
    ReadVariable
    Identical
    Trace
    Push "constructor", 1, "made"
    ReadVariable
    Push "hasOwnProperty"
    CallMember
    TypeName
    Push ""
    Add
    Trace
    Push "constructor", 1, "made"
    ReadVariable
    Push "hasOwnProperty"
    CallMember
    Trace
  )";
  struct Case {
    int version;
    const char* traces;
  };
  // hasOwnProperty is a method from version 6 on.
  const Case cases[] = {
      {5, "true\nfalse\nundefined\n"},
      {6, "false\ntrue\nboolean\nfalse\n"},
      {7, "false\ntrue\nboolean\nfalse\n"},
      {8, "false\ntrue\nboolean\nfalse\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    EXPECT_EQ(TraceScript(c.version, script), c.traces);
  }
}

}  // namespace
}  // namespace vxm::tools
