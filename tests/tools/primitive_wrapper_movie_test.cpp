// Members of numbers, strings and booleans as frame scripts read them: the
// wrapper object is the class constructed with the value, as `new` makes it.
#include <gtest/gtest.h>

#include <string>

#include "tests/tools/script_movie.h"

namespace vxm::tools {
namespace {

// Reads `length` of a string literal, a string variable, String(text) and
// new String(text), and of a name pushed from the constant pool.
constexpr const char kStringLengths[] = R"(
  Push "abc"
  Push "length"
  ReadMember
  Trace
  Push "s", "hello"
  WriteVariable
  Push "s"
  ReadVariable
  Push "length"
  ReadMember
  Trace
  Push "abcd", 1, "String"
  CallNamed
  Push "length"
  ReadMember
  Trace
  Push "abcdef", 1, "String"
  ConstructNamed
  Push "length"
  ReadMember
  Trace
  Push ""
  Push "length"
  ReadMember
  Trace
)";

TEST(PrimitiveWrapperMovieTest, StringLengthInEveryVersion) {
  for (int version : {5, 6, 7, 8}) {
    SCOPED_TRACE(version);
    EXPECT_EQ(TraceScript(version, kStringLengths), "3\n5\n4\n6\n0\n");
  }
}

// Methods reached through the wrapper's prototype, for every kind of
// primitive; undefined and null have no wrapper.
TEST(PrimitiveWrapperMovieTest, MethodsOfEveryPrimitiveKind) {
  const std::string script = R"(
    Push 0, 12, "toString"
    CallMember
    Trace
    Push 0, 2.5, "toString"
    CallMember
    Trace
    Push 0, true, "toString"
    CallMember
    Trace
    Push 1, 1, "xyz", "charAt"
    CallMember
    Trace
    Push 0, "mixed", "toUpperCase"
    CallMember
    Trace
    Push 0, undefined, "toString"
    CallMember
    TypeName
    Trace
    Push null, "length"
    ReadMember
    TypeName
    Trace
  )";
  for (int version : {6, 7, 8}) {
    SCOPED_TRACE(version);
    EXPECT_EQ(TraceScript(version, script), "12\n2.5\ntrue\ny\nMIXED\nundefined\nundefined\n");
  }
}

// A movie that replaces the global String, Number and Boolean classes: their
// primitives are wrapped by the movie's own constructors.
TEST(PrimitiveWrapperMovieTest, ReplacedClassesWrapPrimitives) {
  const std::string script = R"(
    Push "_global"
    ReadVariable
    Push "String"
    function (v)
      Push "this"
      ReadVariable
      Push "length", 42
      WriteMember
      Push "this"
      ReadVariable
      Push "made", "string "
      Push "v"
      ReadVariable
      Add
      WriteMember
    end
    WriteMember
    Push "_global"
    ReadVariable
    Push "Number"
    function (v)
      Push "this"
      ReadVariable
      Push "made", "number "
      Push "v"
      ReadVariable
      Add
      WriteMember
    end
    WriteMember
    Push "_global"
    ReadVariable
    Push "Boolean"
    function (v)
      Push "this"
      ReadVariable
      Push "made", "boolean "
      Push "v"
      ReadVariable
      Add
      WriteMember
    end
    WriteMember
    Push "abc", "length"
    ReadMember
    Trace
    Push "abc", "made"
    ReadMember
    Trace
    Push 7, "made"
    ReadMember
    Trace
    Push 0.5, "made"
    ReadMember
    Trace
    Push false, "made"
    ReadMember
    Trace
  )";
  for (int version : {6, 7, 8}) {
    SCOPED_TRACE(version);
    EXPECT_EQ(TraceScript(version, script), "42\nstring abc\nnumber 7\nnumber 0.5\nboolean false\n");
  }
}

// A movie that replaces String.prototype, or puts a getter for `length` on
// Object.prototype, sees the change on primitives as on new String objects.
TEST(PrimitiveWrapperMovieTest, ReplacedPrototypesReachPrimitives) {
  const std::string replaced = R"(
    Push "String"
    ReadVariable
    Push "prototype", "tag", "mine", 1
    MakeObject
    WriteMember
    Push "abc", "tag"
    ReadMember
    Trace
    Push "abc", "length"
    ReadMember
    Trace
    Push "abc", "toUpperCase"
    ReadMember
    TypeName
    Trace
  )";
  const std::string getter = R"(
    Push "getter"
    function ()
      Push 99
      Return
    end
    WriteVariable
    Push null, "getter"
    ReadVariable
    Push "length", 3, "Object"
    ReadVariable
    Push "prototype"
    ReadMember
    Push "addProperty"
    CallMember
    Drop
    Push "abc", "length"
    ReadMember
    Trace
    Push "abc", 1, "String"
    ConstructNamed
    Push "length"
    ReadMember
    Trace
  )";
  for (int version : {6, 7, 8}) {
    SCOPED_TRACE(version);
    EXPECT_EQ(TraceScript(version, replaced), "mine\n3\nundefined\n");
    EXPECT_EQ(TraceScript(version, getter), "99\n99\n");
  }
}

}  // namespace
}  // namespace vxm::tools
