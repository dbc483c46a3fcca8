// ExternalInterface as a version 8 movie meets it: no host to call, so
// registering and calling give false and null, while the text forms that
// values take to and from a host are written and read back by the class's
// script functions.
#include <gtest/gtest.h>

#include <string>

#include "tests/tools/script_movie.h"

namespace vxm::tools {
namespace {

// The class under a short name, and f(a, b) = a + b as a callback.
constexpr const char kPrologue[] = R"(
  Push "EI", "vexil"
  ReadVariable
  Push "external"
  ReadMember
  Push "ExternalInterface"
  ReadMember
  WriteVariable
  function f(a, b)
    Push "a"
    ReadVariable
    Push "b"
    ReadVariable
    Add
    Return
  end
)";

// The prologue runs in the same frame script just before the test's own part, so each script can
// rely on `EI` and `f`.
std::string Traces(const std::string& script) { return TraceScript(8, std::string(kPrologue) + script); }

TEST(ExternalInterfaceMovieTest, WithoutAHostRegisteringAndCallingGiveFalseAndNull) {
  // Call arguments are pushed last first, followed by their count, the object and the method name.
  // The third trace is thus addCallback("g", null, f) and the fourth is call("g", 1).
  const std::string script = R"(
    Push "EI"
    ReadVariable
    Push "available"
    ReadMember
    Trace
    Push "EI"
    ReadVariable
    Push "available", true
    WriteMember
    Push "EI"
    ReadVariable
    Push "available"
    ReadMember
    Trace
    Push "f"
    ReadVariable
    Push null, "g", 3, "EI"
    ReadVariable
    Push "addCallback"
    CallMember
    Trace
    Push 1, "g", 2, "EI"
    ReadVariable
    Push "call"
    CallMember
    Trace
  )";
  // The second false shows that storing true in `available` does not change what is read back.
  EXPECT_EQ(Traces(script), "false\nfalse\nfalse\nnull\n");
}

TEST(ExternalInterfaceMovieTest, ValuesTakeTheirXmlForms) {
  // MakeArray takes the value pushed last as element 0, so the second array is ["x<&", true,
  // undefined] and the last one is ["fn", 2, "b"].
  const std::string script = R"(
    Push "k", 1, 1
    MakeObject
    Push 1, "EI"
    ReadVariable
    Push "_toXML"
    CallMember
    Trace
    Push undefined, true, "x<&", 3
    MakeArray
    Push 1, "EI"
    ReadVariable
    Push "_toXML"
    CallMember
    Trace
    Push "o", "length", 1, 1
    MakeObject
    WriteVariable
    Push "o"
    ReadVariable
    Push 0, null
    WriteMember
    Push "o"
    ReadVariable
    Push 1, "EI"
    ReadVariable
    Push "_toXML"
    CallMember
    Trace
    Push "", 1, "EI"
    ReadVariable
    Push "_toXML"
    CallMember
    Trace
    Push "f"
    ReadVariable
    Push 1, "EI"
    ReadVariable
    Push "_toXML"
    CallMember
    Trace
    Push "b", 2, "fn", 3
    MakeArray
    Push 1, "EI"
    ReadVariable
    Push "_argumentsToXML"
    CallMember
    Trace
  )";
  // An object with a `length` member is written as an array, although it was made as a plain
  // object. A function becomes null, and _argumentsToXML leaves out element 0, here "fn", so only
  // 2 and "b" appear.
  EXPECT_EQ(Traces(script),
            "<object><property id=\"k\"><number>1</number></property></object>\n"
            "<array><property id=\"0\"><string>x&lt;&amp;</string></property>"
            "<property id=\"1\"><true/></property><property id=\"2\"><undefined/></property></array>\n"
            "<array><property id=\"0\"><null/></property></array>\n"
            "<string></string>\n"
            "<null/>\n"
            "<arguments><number>2</number><string>b</string></arguments>\n");
}

TEST(ExternalInterfaceMovieTest, XmlFormsReadBackIntoValues) {
  // The array holds one element of each kind under test. Adding element 0 to the nested `k` also
  // proves the types, since the number 5 and the string "v" join to "5v".
  const std::string script = R"(
    Push "x", "<array><property id=\"0\"><number>5</number></property><property id=\"1\"><object><property id=\"k\"><string>v</string></property></object></property><property id=\"2\"><string></string></property><property id=\"3\"><class>Math.PI</class></property><property id=\"4\"><false/></property></array>", 1, "XML"
    ConstructNamed
    WriteVariable
    Push "r", "x"
    ReadVariable
    Push "firstChild"
    ReadMember
    Push 1, "EI"
    ReadVariable
    Push "_toXS"
    CallMember
    WriteVariable
    Push "r"
    ReadVariable
    Push 0
    ReadMember
    TypeName
    Trace
    Push "r"
    ReadVariable
    Push 0
    ReadMember
    Push "r"
    ReadVariable
    Push 1
    ReadMember
    Push "k"
    ReadMember
    Add
    Trace
    Push "r"
    ReadVariable
    Push 2
    ReadMember
    Push "length"
    ReadMember
    Trace
    Push "r"
    ReadVariable
    Push 3
    ReadMember
    Push 3.14
    Greater
    Trace
    Push "r"
    ReadVariable
    Push 4
    ReadMember
    TypeName
    Trace
  )";
  // The 0 is the length of the empty string, which must come back as a string and not as
  // undefined. The true means that the class element gave the value of Math.PI, which is above
  // 3.14, and not its name.
  EXPECT_EQ(Traces(script), "number\n5v\n0\ntrue\nboolean\n");
}

TEST(ExternalInterfaceMovieTest, AHostCallReachesTheMethodAndAnswersInTheAskedForm) {
  // Both requests call f(2, "a"). As the first argument is a number and the second a string, the
  // sum is the string "2a", and only the form of the answer differs.
  const char* requests[][2] = {
      {"xml", "<string>2a</string>"},
      {"javascript", "\"2a\""},
  };
  for (const auto& r : requests) {
    SCOPED_TRACE(r[0]);
    // The asked form is spliced in between two raw literals. Their backslashes reach the assembler
    // unchanged, where they escape the quotes inside the script's own string.
    const std::string script = std::string(R"(
      Push "<invoke name=\"g\" returntype=\")") + r[0] + R"(\"><arguments><number>2</number><string>a</string></arguments></invoke>"
      Push "f"
      ReadVariable
      Push null, 3, "EI"
      ReadVariable
      Push "_callIn"
      CallMember
      Trace
    )";
    EXPECT_EQ(Traces(script), std::string(r[1]) + "\n");
  }
}

TEST(ExternalInterfaceMovieTest, ValuesTakeTheirScriptExpressionForms) {
  const std::string script = R"(
    Push "k", 3, 1
    MakeObject
    Push "q\"&amp;", 2
    MakeArray
    Push 1, "EI"
    ReadVariable
    Push "_toJS"
    CallMember
    Trace
    Push "", 1, "EI"
    ReadVariable
    Push "_toJS"
    CallMember
    Trace
    Push null, 1, "EI"
    ReadVariable
    Push "_toJS"
    CallMember
    Trace
  )";
  // In the script form the quote gains a backslash, the entity `&amp;` turns into a bare
  // ampersand, and the object is wrapped in parentheses. The empty string stays a quoted string,
  // distinct from null.
  EXPECT_EQ(Traces(script), "[\"q\\\"&\",({k:3})]\n\"\"\nnull\n");
}

}  // namespace
}  // namespace vxm::tools
