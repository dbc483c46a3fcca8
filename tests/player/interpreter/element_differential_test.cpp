// Elements read and written by integer index (a[i], a[i] = v), compiled by
// the test tools' script compiler in the three shapes and run with the fast
// paths on and off: both runs agree and trace what the program means. The
// programs change mid-loop what an element stands for: a getter or a
// watcher on an element or on the array's prototype, an element made
// read-only, a length cut (the array turned sparse) or given a value that
// converts itself, writes at and past the length, names written as text,
// holes answered by __resolve, and objects that are not arrays; and the
// length and other members that carry only their enumeration and deletion
// flags, read at every turn.
#include <gtest/gtest.h>

#include "compiled_programs.h"

namespace vxm::test {
namespace {

const CompiledProgram kPrograms[] = {
    {"reads and writes of every element, then the sum",
     "var a = [];\n"
     "for (var i = 0; i < 50; i++) a.push(i % 7);\n"
     "for (var j = 0; j < a.length; j++) a[j] = a[j] * 3 + 1;\n"
     "var s = 0;\n"
     "for (var k = 0; k < a.length; k++) s = s + a[k];\n"
     "trace(s + \" \" + a.length + \" \" + a[49]);",
     "491 50 1\n"},
    {"writes at and past the length grow it; reads past it find nothing",
     "var a = [1, 2, 3];\n"
     "for (var i = 0; i < 6; i++) a[i] = i * 10;\n"
     "a[9] = 90;\n"
     "var t = \"\";\n"
     "for (var j = 0; j < 12; j++) t = t + a[j] + \",\";\n"
     "trace(t + a.length);",
     "0,10,20,30,40,50,,,,90,,,10\n", "0,10,20,30,40,50,undefined,undefined,undefined,90,undefined,undefined,10\n"},
    {"a getter and setter installed on an element mid-loop",
     "var seen = 0;\n"
     "function getIt() { return 500; }\n"
     "function setIt(v) { seen = seen + v; }\n"
     "var a = [0, 0, 0, 0, 0];\n"
     "var t = 0;\n"
     "for (var i = 0; i < 8; i++) {\n"
     "  if (i == 3) a.addProperty(\"2\", getIt, setIt);\n"
     "  a[i % 5] = i;\n"
     "  t = t + a[2];\n"
     "}\n"
     "trace(t + \" \" + seen + \" \" + a[2]);",
     "2502 7 500\n"},
    {"a watcher installed on an element mid-loop",
     "function tenfold(name, old, v) { return v * 10; }\n"
     "var a = [0, 0, 0, 0];\n"
     "var t = 0;\n"
     "for (var i = 0; i < 8; i++) {\n"
     "  if (i == 4) a.watch(\"1\", tenfold);\n"
     "  a[i % 4] = i;\n"
     "  t = t + a[1];\n"
     "}\n"
     "trace(t + \" \" + a[1]);",
     "154 50\n"},
    {"a getter on the array prototype answers holes",
     "var a = [1, 2];\n"
     "a[5] = 6;\n"
     "function fromProto() { return 100; }\n"
     "var t = 0;\n"
     "for (var i = 0; i < 6; i++) {\n"
     "  if (i == 2) Array.prototype.addProperty(\"3\", fromProto, null);\n"
     "  var v = a[i];\n"
     "  if (v != undefined) t = t + v;\n"
     "}\n"
     "trace(t + \" \" + a.length);",
     "109 6\n"},
    {"an element made read-only mid-loop keeps its value",
     "var a = [0, 0, 0];\n"
     "for (var i = 0; i < 6; i++) {\n"
     "  if (i == 2) XSSetPropFlags(a, \"0\", 4);\n"
     "  a[0] = i;\n"
     "  a[1] = a[0] + 1;\n"
     "}\n"
     "trace(a[0] + \" \" + a[1]);",
     "1 2\n"},
    {"the length cut mid-loop turns the array sparse",
     "var a = [];\n"
     "for (var i = 0; i < 10; i++) a[i] = i;\n"
     "var t = 0;\n"
     "for (var j = 0; j < 10; j++) {\n"
     "  if (j == 4) a.length = 2;\n"
     "  a[j % 3] = j;\n"
     "  var v = a[j];\n"
     "  if (v != undefined) t = t + v;\n"
     "}\n"
     "trace(t + \" \" + a.length + \" \" + a[0] + \" \" + a[1] + \" \" + a[2]);",
     "6 3 9 7 8\n"},
    {"a length that converts itself is asked at every write below it",
     "var asked = 0;\n"
     "var n = {valueOf: function() { asked = asked + 1; return 4; }};\n"
     "var a = [0, 0, 0, 0];\n"
     "a.length = n;\n"
     "for (var i = 0; i < 3; i++) a[i] = i + 1;\n"
     "trace(asked + \" \" + a[0] + a[1] + a[2]);",
     "4 123\n"},
    {"names written as text are the elements; \"07\" is a name of its own that counts in the length",
     "var a = [];\n"
     "a[\"3\"] = \"three\";\n"
     "a[\"07\"] = \"seven\";\n"
     "a[\" 1\"] = \"one\";\n"
     "var t = \"\";\n"
     "for (var i = 0; i < 8; i++) { if (a[i] != undefined) t = t + i + \"=\" + a[i] + \" \"; }\n"
     "a[3] = \"THREE\";\n"
     "trace(t + a.length + \" \" + a[\"3\"] + \" \" + a[\"07\"]);",
     "3=three 8 THREE seven\n"},
    {"__resolve answers the missing elements",
     "var a = [5, 6];\n"
     "a.__resolve = function(name) { return \"r\" + name; };\n"
     "var t = \"\";\n"
     "for (var i = 0; i < 4; i++) t = t + a[i] + \" \";\n"
     "trace(t);",
     "5 6 r2 r3 \n"},
    {"elements of an object that is no array, and of the arguments",
     "var o = {};\n"
     "for (var i = 0; i < 5; i++) o[i] = i * i;\n"
     "function total() { var s = 0; for (var k = 0; k < arguments.length; k++) s = s + arguments[k]; return s; }\n"
     "var t = 0;\n"
     "for (var j = 0; j < 5; j++) t = t + o[j];\n"
     "trace(t + \" \" + o.length + \" \" + total(1, 2, 3, 4));",
     "30  10\n", "30 undefined 10\n"},
    {"negative and fractional indices are names of their own",
     "var a = [1, 2, 3];\n"
     "for (var i = 0; i < 3; i++) { a[-1 - i] = i; a[i + 0.5] = i * 2; }\n"
     "trace(a[-1] + \" \" + a[-3] + \" \" + a[1.5] + \" \" + a[\"2.5\"] + \" \" + a.length);",
     "0 2 2 4 3\n"},
    {"the length read at every turn while pushes, pops and a cut change it",
     "var a = [1, 2, 3];\n"
     "var t = 0;\n"
     "for (var i = 0; i < 12; i++) {\n"
     "  if (i % 3 == 0) a.push(i); else if (i % 3 == 1) a.pop();\n"
     "  if (i == 7) a.length = 1;\n"
     "  t = t * 2 + a.length;\n"
     "}\n"
     "trace(t + \" \" + a.length);",
     "14563 1\n"},
    {"members carrying only their enumeration and deletion flags, read and written",
     "var o = {a: 1, b: 2};\n"
     "XSSetPropFlags(o, \"a\", 3);\n"
     "var t = 0;\n"
     "for (var i = 0; i < 6; i++) {\n"
     "  if (i == 3) XSSetPropFlags(o, \"a\", 4);\n"
     "  o.a = o.a + 10;\n"
     "  t = t + o.a;\n"
     "}\n"
     "var seen = \"\";\n"
     "for (var k in o) seen = seen + k;\n"
     "trace(t + \" \" + o.a + \" \" + seen);",
     "156 31 b\n"},
    {"for-in after element writes lists every element once",
     "var a = [];\n"
     "for (var i = 0; i < 6; i++) a[i] = i;\n"
     "for (var j = 0; j < 6; j++) a[j] = a[j] + 1;\n"
     "var names = 0; var sum = 0;\n"
     "for (var k in a) { names = names + 1; sum = sum + a[k]; }\n"
     "trace(names + \" \" + sum);",
     "6 21\n"},
};

TEST(ElementDifferentialTest, EveryShapeRunsAsTheFullLoopRunsIt) {
  ExpectEveryShapeLikeTheFullLoop(kPrograms);
}

}  // namespace
}  // namespace vxm::test
