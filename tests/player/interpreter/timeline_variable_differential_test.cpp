// Variables of the frame code's own timeline read and written by name in
// loops, outside the fused x = x op y group (the other operand is an
// element, a member or a call), compiled by the test tools' script compiler
// in the three shapes and run with the fast paths on and off: both runs
// agree and trace what the program means. The programs change mid-loop what
// a name stands for: a watcher, a getter and setter on the timeline or its
// prototype, __resolve, a text field bound to the variable, a with object
// given the name, the variable defined, a clip removed, names of another
// case; and they reach the same variables by _root and _level0.
#include <gtest/gtest.h>

#include "compiled_programs.h"

namespace vxm::test {
namespace {

const CompiledProgram kPrograms[] = {
    {"reads and writes around elements and members",
     "var a = [];\n"
     "for (var i = 0; i < 20; i++) a.push(i % 7);\n"
     "var s = 0; var t = 0; var u = 0;\n"
     "for (var j = 0; j < a.length; j++) { s = s + a[j]; t = s; u = t - j; }\n"
     "trace(s + \" \" + t + \" \" + u);",
     "57 57 38\n"},
    {"a watcher on the timeline installed and taken away mid-loop",
     "function twice(name, old, v) { return v * 2; }\n"
     "var a = [1, 2, 3, 4];\n"
     "var t = 0; var seen = 0;\n"
     "for (var i = 0; i < 8; i++) {\n"
     "  if (i == 3) this.watch(\"t\", twice);\n"
     "  if (i == 6) this.unwatch(\"t\");\n"
     "  t = a[i % 4];\n"
     "  seen = seen + t;\n"
     "}\n"
     "trace(seen + \" \" + t);",
     "27 4\n"},
    {"a getter and setter on the timeline installed mid-loop",
     "var kept = 0;\n"
     "function getIt() { return 100; }\n"
     "function setIt(v) { kept = kept + v; }\n"
     "var a = [1, 2, 3];\n"
     "var t = 0; var seen = 0;\n"
     "for (var i = 0; i < 6; i++) {\n"
     "  if (i == 2) this.addProperty(\"t\", getIt, setIt);\n"
     "  t = a[i % 3];\n"
     "  seen = seen + t;\n"
     "}\n"
     "trace(seen + \" \" + kept + \" \" + t);",
     "403 9 100\n"},
    {"a getter on the clip prototype answers a name the timeline lacks",
     "function getQ() { return 7; }\n"
     "function setQ(v) { }\n"
     "var a = [1, 2];\n"
     "var seen = 0;\n"
     "for (var i = 0; i < 6; i++) {\n"
     "  if (i == 3) MovieClip.prototype.addProperty(\"q\", getQ, setQ);\n"
     "  var r = q;\n"
     "  if (r == undefined) r = 0;\n"
     "  seen = seen + a[i % 2] * 10 + r;\n"
     "}\n"
     "trace(seen);",
     "111\n"},
    {"__resolve set on the timeline mid-loop answers a missing name",
     "var a = [1, 2];\n"
     "var seen = \"\";\n"
     "for (var i = 0; i < 5; i++) {\n"
     "  if (i == 2) this.__resolve = function(name) { return name + i; };\n"
     "  seen = seen + a[i % 2] + missing + \",\";\n"
     "}\n"
     "trace(seen);",
     "1,2,1missing2,2missing3,1missing4,\n", "1undefined,2undefined,1missing2,2missing3,1missing4,\n"},
    {"a text field bound to the variable mid-loop shows its last value",
     "this.createTextField(\"field\", 1, 0, 0, 100, 20);\n"
     "var a = [5, 6, 7];\n"
     "var t = 0; var seen = 0;\n"
     "for (var i = 0; i < 6; i++) {\n"
     "  if (i == 2) field.variable = \"t\";\n"
     "  t = a[i % 3] + i;\n"
     "  seen = seen + t;\n"
     "}\n"
     "trace(seen + \" \" + field.text + \" \" + t);",
     "51 12 12\n"},
    {"a with object given the name mid-loop takes the reads and writes",
     "var o = {x: 1};\n"
     "var a = [1, 2, 3];\n"
     "var t = 0; var seen = 0;\n"
     "with (o) {\n"
     "  for (var i = 0; i < 6; i++) {\n"
     "    if (i == 3) o.t = 100;\n"
     "    t = a[i % 3] + x;\n"
     "    seen = seen + t;\n"
     "  }\n"
     "}\n"
     "trace(seen + \" \" + t + \" \" + o.t);",
     "18 4 4\n"},
    {"a variable defined mid-loop, first missing",
     "var a = [3, 4];\n"
     "var seen = \"\";\n"
     "for (var i = 0; i < 5; i++) {\n"
     "  seen = seen + later + \",\";\n"
     "  if (i == 2) later = a[0];\n"
     "}\n"
     "trace(seen);",
     ",,,3,3,\n", "undefined,undefined,undefined,3,3,\n"},
    {"names of another case are one variable below version 7 only",
     "var a = [1, 2, 3];\n"
     "var Total = 10; var total = 0; var TOTAL = 5;\n"
     "for (var i = 0; i < 6; i++) { total = TOTAL + a[i % 3]; Total = total; }\n"
     "trace(Total + \" \" + total);",
     "17 17\n", "8 8\n"},
    {"the same variable by _root and _level0 between plain reads",
     "var a = [1, 2, 3];\n"
     "var t = 0; var seen = 0;\n"
     "for (var i = 0; i < 6; i++) {\n"
     "  t = a[i % 3];\n"
     "  _root.t = _root.t + t;\n"
     "  seen = seen + _level0.t + t;\n"
     "}\n"
     "trace(seen + \" \" + t);",
     "48 6\n"},
    {"a clip's timeline as a with object, removed mid-loop",
     "this.createEmptyMovieClip(\"mc\", 2);\n"
     "mc.v = 100;\n"
     "var v = 1;\n"
     "var a = [1, 2];\n"
     "var seen = 0;\n"
     "with (mc) {\n"
     "  for (var i = 0; i < 6; i++) {\n"
     "    if (i == 3) mc.removeMovieClip();\n"
     "    seen = seen + v + a[i % 2];\n"
     "  }\n"
     "}\n"
     "trace(seen);",
     "312\n"},
    {"an array as a with object, its length cut by name mid-loop",
     "var a = [1, 2, 3, 4, 5, 6, 7, 8];\n"
     "var seen = 0;\n"
     "with (a) {\n"
     "  for (var i = 0; i < 4; i++) { length = 8 - i * 2; seen = seen + length; }\n"
     "}\n"
     "trace(seen + \" \" + a.length + \" \" + a[1] + \" \" + a[7]);",
     "20 2 2 \n", "20 2 2 undefined\n"},
    {"an array as a with object, a member of its own written by name",
     "var a = [1, 2, 3];\n"
     "a.foo = 0;\n"
     "var seen = 0;\n"
     "with (a) {\n"
     "  for (var i = 0; i < 4; i++) { foo = a[i % 3] + i; seen = seen + foo; }\n"
     "}\n"
     "trace(seen + \" \" + a.foo + \" \" + a.length);",
     "13 4 3\n"},
};

TEST(TimelineVariableDifferentialTest, EveryShapeRunsAsTheFullLoopRunsIt) {
  ExpectEveryShapeLikeTheFullLoop(kPrograms);
}

}  // namespace
}  // namespace vxm::test
