// Programs as application code writes them, compiled by the test tools'
// script compiler in the three shapes movie compilers write (older function
// definitions with parameters by name, newer ones with registers, strings
// inline without a constant pool) and run with the fast paths on and off:
// both runs agree and trace what the program means. The programs lean on
// the awkward cases of the quick roads of calls, constructions, members,
// elements and captured variables: a watcher or a setter installed mid-loop,
// a prototype replaced mid-loop, an array made sparse or given a getter, two
// closures over one activation, a with-scope around the loop, super up a
// two-level chain, `this`, `super` and `arguments` by name.
#include <gtest/gtest.h>

#include "compiled_programs.h"

namespace vxm::test {
namespace {

// Pairs script sources with the exact text they must trace and hands the whole table to one test.
// ExpectEveryShapeLikeTheFullLoop compiles a source for up to four runs: named parameters at
// version 6, registers at 8, inline strings at 6 and at 8. Each block then plays in two fresh
// players, whose accounts are compared. An entry's third string is the expected trace; a fourth,
// where present, replaces it in the version 8 runs. TraceOutput adds a newline after each trace
// and the check wants the stack heading right behind the expected text, so an entry must spell out
// its last newline.
const CompiledProgram kPrograms[] = {
    {"methods through prototypes read this and its members",
     "function P(x, y) { this.x = x; this.y = y; }\n"
     "P.prototype.sum = function() { return this.x + this.y; };\n"
     "P.prototype.scaled = function(k) { return this.sum() * k; };\n"
     "var t = 0;\n"
     "for (var i = 0; i < 30; i++) { var pt = new P(i, 2); t = t + pt.scaled(3) + pt.sum(); }\n"
     "trace(t);",
     "1980\n"},
    {"a constructor's result is its object whatever it returns",
     "function Q(v) { this.v = v; return 7; }\n"
     "function R(v) { this.v = v; return {v: 1}; }\n"
     "var made = new Q(3); var other = new R(4);\n"
     "trace(made.v + \" \" + other.v + \" \" + (made instanceof Q) + \" \" + (other instanceof R));",
     "3 4 true true\n"},
    {"constructions from a member and by name, counted in a loop",
     "var geom = {};\n"
     "geom.Point = function(x, y) { this.x = x; this.y = y; };\n"
     "geom.Point.prototype.add = function(p) { return new geom.Point(this.x + p.x, this.y + p.y); };\n"
     "var acc = new geom.Point(0, 0);\n"
     "for (var i = 0; i < 40; i++) acc = acc.add(new geom.Point(i, 1));\n"
     "trace(acc.x + \",\" + acc.y + \" \" + (acc instanceof geom.Point));",
     "780,40 true\n"},
    {"super calls up a two-level chain",
     "function Shape(id) { this.id = id; this.moves = 0; }\n"
     "Shape.prototype.move = function(d) { this.moves = this.moves + d; return this.moves; };\n"
     "Shape.prototype.name = function() { return \"shape\" + this.id; };\n"
     "function Box(id, w) { super(id); this.w = w; }\n"
     "inherit(Box, Shape);\n"
     "Box.prototype.move = function(d) { return super.move(d * 2) + this.w; };\n"
     "Box.prototype.name = function() { return \"box/\" + super.name(); };\n"
     "var b = new Box(3, 10);\n"
     "var t = 0;\n"
     "for (var i = 0; i < 20; i++) t = t + b.move(1);\n"
     "trace(t + \" \" + b.name() + \" \" + b.moves + \" \" + (b instanceof Shape));",
     "620 box/shape3 40 true\n"},
    {"a method found two prototypes up calls super",
     "function A() { }\n"
     "A.prototype.who = function() { return \"A\"; };\n"
     "function B() { super(); }\n"
     "inherit(B, A);\n"
     "B.prototype.who = function() { return \"B\" + super.who(); };\n"
     "function C() { super(); }\n"
     "inherit(C, B);\n"
     "var obj = new C();\n"
     "var out = \"\";\n"
     "for (var i = 0; i < 3; i++) out = out + obj.who() + \";\";\n"
     "trace(out);",
     // Below version 7 super starts at the object's second prototype, which
     // holds the method itself: the method runs once more, one step further up.
     "BBA;BBA;BBA;\n", "BA;BA;BA;\n"},
    {"a prototype replaced mid-loop",
     "function P() { }\n"
     "P.prototype.v = function() { return 1; };\n"
     "var other = {v: function() { return 100; }};\n"
     "var obj = new P();\n"
     "var t = 0;\n"
     "for (var i = 0; i < 10; i++) { if (i == 5) obj.__proto__ = other; t = t + obj.v(); }\n"
     "P.prototype = other;\n"
     "var q = new P();\n"
     "trace(t + \" \" + q.v());",
     "505 100\n"},
    {"a method replaced on the prototype mid-loop",
     "function P() { }\n"
     "P.prototype.v = function() { return 1; };\n"
     "var obj = new P();\n"
     "var t = 0;\n"
     "for (var i = 0; i < 10; i++) { if (i == 4) P.prototype.v = function() { return 10; }; t = t + obj.v(); }\n"
     "trace(t);",
     "64\n"},
    {"a watcher installed mid-loop on a constructed member",
     "function P(x) { this.x = x; }\n"
     "P.prototype.bump = function() { this.x = this.x + 1; return this.x; };\n"
     "function twice(name, old, v) { return v * 2; }\n"
     "var obj = new P(1);\n"
     "var t = 0;\n"
     "for (var i = 0; i < 6; i++) { if (i == 3) obj.watch(\"x\", twice); t = t + obj.bump(); }\n"
     "trace(t + \" \" + obj.x);",
     "87 46\n"},
    {"a setter installed mid-loop on the prototype of constructed objects",
     "var seen = 0;\n"
     "function getX() { return 5; }\n"
     "function setX(v) { seen = seen + v; }\n"
     "function P(x) { this.x = x; }\n"
     "var t = 0;\n"
     "for (var i = 0; i < 6; i++) { if (i == 3) P.prototype.addProperty(\"x\", getX, setX); var obj = new P(i); t = t + obj.x; }\n"
     "trace(t + \" \" + seen);",
     "18 12\n"},
    {"this, arguments and super by name inside methods",
     "function A() { }\n"
     "A.prototype.base = function() { return 1; };\n"
     "function B() { super(); }\n"
     "inherit(B, A);\n"
     "B.prototype.count = function(a, b) { return arguments.length + a; };\n"
     "B.prototype.up = function() { return super.base() + 1; };\n"
     "B.prototype.me = function() { return this; };\n"
     "var obj = new B();\n"
     "trace(obj.count(5, 6, 7) + \" \" + obj.up() + \" \" + (obj.me() == obj));",
     "8 2 true\n"},
    {"this named in another case is this below version 7 only",
     "function P(v) { this.v = v; }\n"
     "P.prototype.get = function(k) { return THIS.v + this.v + K; };\n"
     "var obj = new P(3);\n"
     "var t = 0;\n"
     "for (var i = 0; i < 4; i++) t = t + obj.get(i);\n"
     "trace(t);",
     "30\n", "NaN\n"},
    {"closures over one activation, two closures writing one variable",
     "function make(start) {\n"
     "  var n = start;\n"
     "  var calls = 0;\n"
     "  function note() { calls = calls + 1; }\n"
     "  return {inc: function(k) { n = n + k; note(); return n; }, dec: function() { n = n - 1; note(); return n; },\n"
     "          report: function() { return n * 100 + calls; }};\n"
     "}\n"
     "var a = make(10); var b = make(0);\n"
     "for (var i = 0; i < 25; i++) { a.inc(2); a.dec(); b.inc(1); }\n"
     "trace(a.report() + \" \" + b.report());",
     "3550 2525\n"},
    {"a closure's parameter hides the captured variable of its name",
     "function make(n) {\n"
     "  return {bump: function(n) { n = n + 1; return n; }, add: function(k) { n = n + k; return n; },\n"
     "          get: function() { return n; }};\n"
     "}\n"
     "var c = make(100);\n"
     "var t = 0;\n"
     "for (var i = 0; i < 5; i++) { t = t + c.bump(i); c.add(1); }\n"
     "trace(t + \" \" + c.get());",
     "15 105\n"},
    {"a watcher installed mid-loop on the timeline variable a closure writes",
     "var total = 0;\n"
     "var calls = 0;\n"
     "function twice(name, old, v) { calls = calls + 1; return v * 2; }\n"
     "function make() { return function(k) { total = total + k; return total; }; }\n"
     "var add = make();\n"
     "for (var i = 0; i < 6; i++) { if (i == 3) _root.watch(\"total\", twice); add(1); }\n"
     "trace(total + \" \" + calls);",
     "38 3\n"},
    {"a closure's new variable goes where the activation would take it",
     "function outer() { var kept = 1; return function() { fresh = kept + 1; return fresh; }; }\n"
     "var f = outer();\n"
     "trace(f() + \" \" + fresh);",
     "2 2\n"},
    {"a with-scope around the loop of calls and constructions",
     "function P(x) { this.x = x; }\n"
     "P.prototype.get = function() { return this.x + k; };\n"
     "var o = {k: 100, x: 5};\n"
     "var k = 1;\n"
     "var t = 0;\n"
     "with (o) { for (var i = 0; i < 5; i++) { var obj = new P(i); t = t + obj.get() + x; } }\n"
     "trace(t + \" \" + o.t);",
     "40 \n", "40 undefined\n"},
    {"methods of a clip's object see the clip",
     "_root.step = function(d) { this.total = this.total + d; return this.total; };\n"
     "total = 0;\n"
     "for (var i = 0; i < 5; i++) step(i);\n"
     "trace(_root.total + \" \" + total);",
     "10 10\n"},
    {"names differ by case below version 7 only",
     "function P(Value) { this.value = Value; }\n"
     "P.prototype.get = function() { return this.VALUE; };\n"
     "var obj = new P(4);\n"
     "trace(obj.get() + \" \" + obj.value);",
     "4 4\n", "undefined 4\n"},
};

// Expected sums are chosen so that a change missed or taken a round late shows in the number. With
// the watcher on obj.x, three plain rounds give 2, 3 and 4; from i == 3 each write is doubled, so
// bump returns (4+1)*2 = 10, then 22, then 46, and t is 9 + 78 = 87. With the setter on
// P.prototype, rounds 0 to 2 add 0+1+2 = 3, then getX adds 5 three times for 18, while setX
// collects 3+4+5 = 12. In the with-scope program, get still sees the outer k of 1, not o's 100: 10
// + 5 + 25 = 40.
TEST(CompiledProgramDifferentialTest, EveryShapeRunsAsTheFullLoopRunsIt) {
  // The array converts to a span that carries its length, so a new entry needs no change here.
  // Only the full loop's account is held against the expected text; the fast one is tied to it by
  // equality, which also covers the operand stack and level 0's variables. A failure of the
  // equality alone therefore points at the fast paths, while a failure of the text alone means
  // both roads agree on another result. Mismatches let the remaining cases go on, but a source
  // that does not compile ends the helper at once, and the programs after it are not run.
  ExpectEveryShapeLikeTheFullLoop(kPrograms);
}

}  // namespace
}  // namespace vxm::test
