// Script arithmetic rounds to nearest whatever rounding the host runs with,
// in frame code and in functions a native calls back (a sort's compare
// function), whether the native was called from script or by the host; the
// host's rounding is back after each run.
#include <gtest/gtest.h>

#include <cfenv>
#include <string>

#include "core/script/member_lookup.h"
#include "differential_runner.h"
#include "tools/lib/script_compiler.h"

namespace vxm::test {
namespace {

// "n" for each arithmetic rounded to nearest, "z" for one rounded toward
// zero (0.1 + 0.2 is 0.3 only then).
constexpr const char* kProgram =
    "var marks = \"\";\n"
    "function mark() { marks = marks + (0.1 + 0.2 == 0.3 ? \"z\" : \"n\"); }\n"
    "function byValue(a, b) { mark(); return a - b; }\n"
    "function nested(a, b) { mark(); [2, 1].sort(byValue); return a - b; }\n"
    "mark();\n"
    "var a = [3, 1, 2];\n"
    "a.sort(byValue);\n"
    "mark();\n"
    "[2, 1].sort(nested);\n"
    "mark();\n"
    "var later = [2, 1];\n"
    "var sorter = later.sort;\n"
    "trace(marks + \" \" + a);";

// The level 0 variable of that name.
ScriptValue Variable(DifferentialPlayer& player, const char* name) {
  ScriptValue value = ScriptValue::Undefined();
  GetMember(player, player.levelZero()->scriptObject, player.InternCString(name), &value, 0, nullptr);
  return value;
}

// The program's trace, and the marks after a sort the host then calls on
// `later` with `byValue` (one compare more), all under the host's rounding
// toward zero.
std::string RunTowardZero(int version, tools::ScriptShape shape, int* hostRoundingAfter) {
  tools::Bytes block;
  std::string error;
  if (!tools::CompileScript(kProgram, shape, &block, &error)) return error;
  std::fesetround(FE_TOWARDZERO);
  std::string out = RunBlockAndLook(block, version, false, [](DifferentialPlayer& player) {
    std::string seen = player.trace;
    ScriptValue sorter = Variable(player, "sorter");
    ScriptValue later = Variable(player, "later");
    ScriptValue compare = Variable(player, "byValue");
    if (sorter.IsObject() && later.IsObject() && compare.IsObject()) {
      ScriptValue result = ScriptValue::Undefined();
      bool called = player.CallFunction(sorter.Object(), later.Object(), &compare, 1, &result);
      seen += called ? "host sort: " : "host sort failed: ";
      ScriptString* marks = ValueToScriptString(player, Variable(player, "marks"));
      char* text = marks != nullptr ? marks->ToUtf8Copy() : nullptr;
      seen += text != nullptr ? text : "?";
      MemFree(text);
    }
    return seen;
  });
  *hostRoundingAfter = std::fegetround();
  std::fesetround(FE_TONEAREST);
  return out;
}

TEST(ScriptFloatEnvironmentTest, CallbacksOfNativesRoundToNearestUnderAHostRoundingTowardZero) {
  struct Shape {
    tools::ScriptShape shape;
    int version;
  };
  for (Shape s : {Shape{tools::ScriptShape::kNamedParameters, 6}, Shape{tools::ScriptShape::kRegisters, 8},
                  Shape{tools::ScriptShape::kInlineStrings, 8}}) {
    SCOPED_TRACE(testing::Message() << "shape " << static_cast<int>(s.shape) << ", version " << s.version);
    // Twice in a row: the first run's end gives the host back its rounding,
    // and the second run again rounds to nearest.
    for (int round = 0; round < 2; ++round) {
      int after = FE_TONEAREST;
      std::string out = RunTowardZero(s.version, s.shape, &after);
      // Three marks of frame code, three compares of [3, 1, 2], one of
      // [2, 1] whose compare sorts [2, 1] once; then the host's sort.
      EXPECT_EQ(out, "nnnnnnnn 1,2,3\nhost sort: nnnnnnnnn") << "round " << round;
      EXPECT_EQ(after, FE_TOWARDZERO) << "round " << round;
    }
  }
}

}  // namespace
}  // namespace vxm::test
