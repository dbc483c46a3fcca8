// The constructors written so far of Object, Number, Boolean, String and
// Array: conversions when called, initialised objects when constructed.
#include <string>

#include "library_fixture.h"

namespace vxm::test {
namespace {

class ConstructorsTest : public LibraryTest {
 protected:
  // Runs `name = CLASS(argument)` (construct selects `new`) and gives the
  // variable back as text, with its class code when it is an object.
  std::string Make(const char* cls, const char* argument, bool construct) {
    std::string push = argument[0] == '\0' ? "Push \"v\", 0, \"" + std::string(cls) + "\""
                                           : "Push \"v\", " + std::string(argument) + ", 1, \"" + cls + "\"";
    if (!Run(push + (construct ? "\nConstructNamed\n" : "\nCallNamed\n") + "WriteVariable\n")) return "<error>";
    PropEntry* e = Own(root()->scriptObject, "v");
    if (e == nullptr) return "<none>";
    if (!e->value.IsObject()) return Variable("v");
    // Objects: the primitive a wrapper holds, then the class code.
    ScriptObject* object = e->value.Object();
    ScriptValue wrapped = WrappedValue(object);
    std::string text;
    if (!wrapped.IsUndefined()) {
      char* t = ValueToCString(p(), wrapped);
      text = t != nullptr ? t : "<null>";
      MemFree(t);
    }
    if (object->classCode() == kClassArray) text += std::to_string(object->GetLength(p()));
    return text + "#" + std::to_string(object->classCode());
  }
};

TEST_F(ConstructorsTest, CalledTheyConvertConstructedTheyWrap) {
  struct Case {
    const char* cls;
    const char* argument;
    bool construct;
    const char* expected;
  };
  const Case cases[] = {
      {"Number", "\"12\"", false, "12"},
      {"Number", "", false, "0"},
      {"Number", "\"12\"", true, "12#4"},
      {"Boolean", "1", false, "true"},
      {"Boolean", "", false, "undefined"},
      {"Boolean", "0", true, "false#5"},
      {"String", "12", false, "12"},
      {"String", "", false, ""},
      {"String", "\"abc\"", true, "abc#6"},
      {"Object", "", false, "#0"},
      {"Object", "7", false, "7#4"},
      {"Array", "3", true, "3#7"},
      {"Array", "\"a\"", true, "1#7"},
      {"Array", "3", false, "1#7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cls) + "(" + c.argument + ")" + (c.construct ? " new" : ""));
    EXPECT_EQ(Make(c.cls, c.argument, c.construct), c.expected);
  }
}

TEST_F(ConstructorsTest, ObjectOfAnObjectIsThatObject) {
  ASSERT_TRUE(Run(R"(
    Push "a", 0
    MakeObject
    DeclareLocalValue
    Push "b", "a"
    ReadVariable
    Push 1, "Object"
    ConstructNamed
    WriteVariable
    Push "same", "a"
    ReadVariable
    Push "b"
    ReadVariable
    Identical
    WriteVariable
    Push "s", "x", 1, "String"
    ConstructNamed
    WriteVariable
    Push "length", "s"
    ReadVariable
    Push "length"
    ReadMember
    WriteVariable
  )"));
  EXPECT_EQ(Variable("same"), "true");
  EXPECT_EQ(Variable("length"), "1");
}

}  // namespace
}  // namespace vxm::test
