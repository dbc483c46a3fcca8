// Application-like script programs, written once: the movie benchmark
// compiles each into the three shapes movie compilers write, and the
// embedded engine runs the same text. Every program ends by tracing one
// text that both must agree on (integers and exact fractions only, and
// nothing that depends on the order for-in walks in; no two names that
// differ only in case, which are one name below version 7). %d is the size.
#pragma once

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "bench/whole_movie_runs.h"

namespace vxm::bench {

struct ScriptProgram {
  const char* name;
  const char* source;
  int size;  // the full run's %d
  // Where the engine's text differs (super calls): each first text of the
  // source replaced by the second.
  std::vector<std::pair<const char*, const char*>> engineRewrites = {};
};

// The engine lacks trace and the class link of a two-level chain.
inline const char* kEnginePrelude =
    "var __traced; function trace(v) { __traced = String(v); }\n"
    "function inherit(Sub, Base) { var P = function() {}; P.prototype = Base.prototype;\n"
    "  Sub.prototype = new P(); Sub.prototype.__constructor__ = Base; }\n";
inline const char* kEngineEpilogue = "\n;__traced";

inline const ScriptProgram kScriptPrograms[] = {
    // The shapes the issue named, as a new user tried them.
    {"construct_by_name",
     "function P(x, y) { this.x = x; this.y = y; }\n"
     "var sum = 0;\n"
     "for (var i = 0; i < %d; i++) { var pt = new P(i, i + 1); sum = sum + pt.x + pt.y; }\n"
     "trace(sum);",
     300000},
    {"array_push_sum",
     "var a = [];\n"
     "for (var i = 0; i < %d; i++) a.push(i % 1000);\n"
     "var s = 0;\n"
     "for (var j = 0; j < a.length; j++) s = s + a[j];\n"
     "trace(s);",
     200000},
    {"closure_counter",
     "function makeCounter() { var n = 0; return function() { n = n + 1; return n; }; }\n"
     "var c = makeCounter();\n"
     "var last = 0;\n"
     "for (var i = 0; i < %d; i++) last = c();\n"
     "trace(last);",
     500000},
    {"fib",
     "function fib(n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); }\n"
     "trace(fib(%d));",
     27},
    {"timeline_sum", "var s = 0;\nfor (var i = 0; i < %d; i++) s = s + i;\ntrace(s);", 3000000},
    {"member_increment", "var o = {a: 0};\nfor (var i = 0; i < %d; i++) o.a = o.a + 1;\ntrace(o.a);", 1000000},

    // Geometry as application code writes it: points made by name and from
    // a member of a namespace object, methods through prototypes.
    {"geometry",
     "var geom = {};\n"
     "geom.Point = function(x, y) { this.x = x; this.y = y; };\n"
     "geom.Point.prototype.add = function(p) { return new geom.Point(this.x + p.x, this.y + p.y); };\n"
     "geom.Point.prototype.lengthSquared = function() { return this.x * this.x + this.y * this.y; };\n"
     "function Rect(x, y, w, h) { this.x = x; this.y = y; this.w = w; this.h = h; }\n"
     "Rect.prototype.contains = function(p) {\n"
     "  return p.x >= this.x && p.x < this.x + this.w && p.y >= this.y && p.y < this.y + this.h;\n"
     "};\n"
     "var r = new Rect(10, 10, 500, 300);\n"
     "var step = new geom.Point(3, 2);\n"
     "var inside = 0, total = 0;\n"
     "for (var i = 0; i < %d; i++) {\n"
     "  var p = new geom.Point(i % 640, i % 480);\n"
     "  var q = p.add(step);\n"
     "  if (r.contains(q)) inside++;\n"
     "  total = (total + q.lengthSquared()) % 1000000;\n"
     "}\n"
     "trace(inside + \" \" + total);",
     100000},

    // A two-level class chain: constructors and methods calling up with super.
    {"class_chain",
     "function Shape(id) { this.id = id; this.moves = 0; }\n"
     "Shape.prototype.move = function(d) { this.moves = this.moves + d; return this.moves; };\n"
     "Shape.prototype.area = function() { return 0; };\n"
     "function Box(id, w, h) { super(id); this.w = w; this.h = h; }\n"
     "inherit(Box, Shape);\n"
     "Box.prototype.area = function() { return this.w * this.h; };\n"
     "Box.prototype.move = function(d) { this.grow(); return super.move(d * 2); };\n"
     "Box.prototype.grow = function() { this.w = this.w + 1; };\n"
     "var total = 0;\n"
     "var boxes = [];\n"
     "for (var k = 0; k < 10; k++) boxes.push(new Box(k, k, 2));\n"
     "for (var i = 0; i < %d; i++) {\n"
     "  var b = boxes[i % 10];\n"
     "  total = (total + b.move(1) + b.area()) % 1000000;\n"
     "  if (i % 1000 == 0) boxes[i % 10] = new Box(i, 1, 1);\n"
     "}\n"
     "trace(total + \" \" + (boxes[3] instanceof Shape));",
     100000,
     {{"super(id);", "Shape.call(this, id);"}, {"super.move(d * 2)", "Shape.prototype.move.call(this, d * 2)"}}},

    // Arrays: building, indexed reads and writes, pop, splice, join, sort.
    {"arrays",
     "function byValue(a, b) { return a - b; }\n"
     "var checksum = 0;\n"
     "for (var round = 0; round < %d; round++) {\n"
     "  var a = [];\n"
     "  for (var i = 0; i < 40; i++) a.push((i * 7 + round) % 41);\n"
     "  for (var j = 0; j < a.length; j++) a[j] = a[j] * 2;\n"
     "  a.sort(byValue);\n"
     "  var last = a.pop();\n"
     "  a.splice(3, 2);\n"
     "  var text = a.join(\",\");\n"
     "  checksum = (checksum + last + a[5] + text.length) % 1000000;\n"
     "}\n"
     "trace(checksum);",
     3000},

    // Closures: nested functions reading and writing their enclosing
    // function's variables, two closures over one activation.
    {"closures",
     "function makeAccount(start) {\n"
     "  var balance = start;\n"
     "  var count = 0;\n"
     "  function note() { count = count + 1; }\n"
     "  return {\n"
     "    deposit: function(v) { balance = balance + v; note(); return balance; },\n"
     "    withdraw: function(v) { if (v <= balance) { balance = balance - v; note(); } return balance; },\n"
     "    report: function() { return balance * 1000 + count; }\n"
     "  };\n"
     "}\n"
     "var acc = makeAccount(100);\n"
     "var other = makeAccount(5);\n"
     "for (var i = 0; i < %d; i++) {\n"
     "  acc.deposit(i % 7);\n"
     "  acc.withdraw(i % 5);\n"
     "  other.deposit(1);\n"
     "}\n"
     "trace(acc.report() + \" \" + other.report());",
     100000},

    // String methods and string building.
    {"strings",
     "var words = \"the quick brown fox jumps over the lazy dog\".split(\" \");\n"
     "var total = 0;\n"
     "var out = \"\";\n"
     "for (var i = 0; i < %d; i++) {\n"
     "  var w = words[i % words.length];\n"
     "  var up = w.toUpperCase();\n"
     "  var first = up.charAt(0);\n"
     "  var at = w.indexOf(\"o\");\n"
     "  var part = w.substring(1, 3);\n"
     "  var line = first + part + at;\n"
     "  total = total + line.length + at;\n"
     "  if (i % 100 == 0) out = \"\";\n"
     "  out = out + line + \";\";\n"
     "}\n"
     "trace(total + \" \" + out.length);",
     100000},

    // for-in over objects, object literals, typeof and instanceof, with.
    {"objects",
     "function Item(n) { this.n = n; }\n"
     "var kinds = 0, sum = 0;\n"
     "for (var i = 0; i < %d; i++) {\n"
     "  var o = {a: i, b: \"x\", c: i % 3 == 0, d: new Item(i), e: null};\n"
     "  for (var k in o) {\n"
     "    var v = o[k];\n"
     "    var t = typeof v;\n"
     "    if (t == \"number\") sum = (sum + v) % 1000000;\n"
     "    else if (t == \"string\") kinds = kinds + 1;\n"
     "    else if (v instanceof Item) sum = (sum + v.n % 10) % 1000000;\n"
     "  }\n"
     "  with (o) { if (c) kinds = kinds + a % 2; }\n"
     "}\n"
     "trace(kinds + \" \" + sum);",
     50000},

    // Math calls and number-to-text conversion.
    {"math_text",
     "var acc = 0;\n"
     "var text = 0;\n"
     "for (var i = 0; i < %d; i++) {\n"
     "  var x = Math.abs(i - 5000) + Math.max(i % 7, 3) - Math.min(i % 11, 4) + 1;\n"
     "  var r = Math.floor(Math.sqrt(x * 16)) + Math.round(i / 4);\n"
     "  var s = String(r) + \":\" + (i * 0.25) + \"/\" + (x % 13).toString();\n"
     "  acc = (acc + r) % 1000000;\n"
     "  text = text + s.length;\n"
     "}\n"
     "trace(acc + \" \" + text);",
     100000},
};

// The engine's text of the program at a size.
inline std::string EngineText(const ScriptProgram& program, int size) {
  std::string text = Sized(program.source, size);
  for (const auto& [from, to] : program.engineRewrites) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + std::strlen(to))) {
      text.replace(at, std::strlen(from), to);
    }
  }
  return text;
}

}  // namespace vxm::bench
