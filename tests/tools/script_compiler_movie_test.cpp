// The script compiler of the test tools: one program text compiled into
// each of the three shapes movie compilers write plays alike in vxm-run and
// traces what the program means: constructors by name and from a member,
// methods through prototypes and super calls up a two-level chain, arrays,
// closures over a shared activation, string methods, for-in, with, object
// literals, typeof and instanceof, Math and number text.
#include <gtest/gtest.h>

#include <string>

#include "core/bytecode/action_codes.h"
#include "tests/tools/script_movie.h"
#include "tools/lib/script_compiler.h"

namespace vxm::tools {
namespace {

struct ShapeOf {
  ScriptShape shape;
  int version;
  const char* name;
};
constexpr ShapeOf kShapes[] = {{ScriptShape::kNamedParameters, 6, "named"},
                               {ScriptShape::kRegisters, 8, "registers"},
                               {ScriptShape::kInlineStrings, 6, "inline"}};

struct ProgramCase {
  const char* what;
  const char* source;
  const char* trace;
};

const ProgramCase kPrograms[] = {
    {"constructors by name and from a member",
     "function P(x, y) { this.x = x; this.y = y; }\n"
     "var geom = {}; geom.Q = P;\n"
     "var s = 0;\n"
     "for (var i = 0; i < 5; i++) { var a = new P(i, 1); var b = new geom.Q(2, i); s = s + a.x + a.y + b.x * b.y; }\n"
     "trace(s);",
     "35\n"},
    {"methods and super calls up a two-level chain",
     "function A(n) { this.n = n; }\n"
     "A.prototype.get = function() { return this.n; };\n"
     "function B(n) { super(n * 10); }\n"
     "inherit(B, A);\n"
     "B.prototype.get = function() { return super.get() + 1; };\n"
     "B.prototype.twice = function() { return this.get() * 2; };\n"
     "var obj = new B(3);\n"
     "trace(obj.get() + \" \" + obj.twice() + \" \" + (obj instanceof A) + \" \" + typeof obj.get);",
     "31 62 true function\n"},
    {"arrays: push, indexes, length, pop, splice, join, sort",
     "function desc(a, b) { return b - a; }\n"
     "var a = [];\n"
     "for (var i = 0; i < 6; i++) a.push(i * 3 % 5);\n"
     "a[1] = a[1] + 10;\n"
     "var last = a.pop();\n"
     "a.splice(0, 1);\n"
     "a.sort(desc);\n"
     "trace(a.join(\"-\") + \" \" + a.length + \" \" + last);",
     "13-4-2-1 4 0\n"},
    {"closures over one activation, read and written",
     "function make() { var n = 0; function add(k) { n = n + k; }\n"
     "  return {inc: function() { add(1); return n; }, dec: function() { add(-2); return n; }}; }\n"
     "var c = make(); var d = make();\n"
     "c.inc(); c.inc(); d.dec();\n"
     "trace(c.inc() + \" \" + c.dec() + \" \" + d.inc());",
     "3 1 -1\n"},
    {"string methods and building",
     "var w = \"alpha beta gamma\".split(\" \");\n"
     "var out = \"\";\n"
     "for (var i = 0; i < w.length; i++) out = out + w[i].toUpperCase().charAt(0) + w[i].indexOf(\"a\") + w[i].substring(1, 3);\n"
     "trace(out);",
     "A0lpB3etG1am\n"},
    {"for-in, object literals, with, typeof",
     "var o = {a: 1, b: \"two\", c: true};\n"
     "var n = 0, kinds = \"\";\n"
     "for (var k in o) { n = n + 1; kinds = kinds + typeof o[k] + \",\"; }\n"
     "with (o) { a = a + 41; }\n"
     "trace(n + \" \" + kinds.length + \" \" + o.a);",
     "3 22 42\n"},
    {"Math and number text",
     "var x = Math.floor(Math.sqrt(50)) + Math.max(2, 9) + Math.abs(-3) + Math.round(2.5);\n"
     "trace(String(x) + \" \" + (x / 4) + \" \" + (x * 0.5).toString());",
     "22 5.5 11\n"},
};

TEST(ScriptCompilerMovieTest, EachShapeOfAProgramPlaysWhatItMeans) {
  for (const ProgramCase& c : kPrograms) {
    for (const ShapeOf& s : kShapes) {
      Bytes block;
      std::string error;
      ASSERT_TRUE(CompileScript(c.source, s.shape, &block, &error)) << c.what << ": " << error;
      MovieBuilder movie(s.version);
      movie.tags().Tag(EncodeFrameActions(block));
      movie.tags().FrameEnd();
      RunResult r = PlayMovie(movie.Build());
      EXPECT_EQ(r.code, 0) << r.err;
      EXPECT_EQ(TracesOf(r), c.trace) << c.what << " (" << s.name << ")";
    }
  }
}

// The codes of a block's records, in order.
std::string CodesOf(const Bytes& block) {
  std::string codes;
  for (size_t at = 0; at < block.size();) {
    uint8_t code = block[at];
    codes += static_cast<char>(code);
    at += code < 0x80 ? 1 : 3 + (block[at + 1] | block[at + 2] << 8);  // a function's body follows its record
  }
  return codes;
}

TEST(ScriptCompilerMovieTest, TheShapesAreTheOnesCompilersWrite) {
  const char* source = "function f(a) { var b = a + 1; return b; }\ntrace(f(\"x\"));";
  Bytes named, registers, inlined;
  ASSERT_TRUE(CompileScript(source, ScriptShape::kNamedParameters, &named, nullptr));
  ASSERT_TRUE(CompileScript(source, ScriptShape::kRegisters, &registers, nullptr));
  ASSERT_TRUE(CompileScript(source, ScriptShape::kInlineStrings, &inlined, nullptr));
  std::string n = CodesOf(named), r = CodesOf(registers), i = CodesOf(inlined);
  // One constant pool first, or none with every string inline.
  EXPECT_EQ(n[0], static_cast<char>(kOpNamePool));
  EXPECT_EQ(r[0], static_cast<char>(kOpNamePool));
  EXPECT_EQ(i.find(static_cast<char>(kOpNamePool)), std::string::npos);
  // The older definition with the local declared by name; the newer one
  // with a and b in registers (no declaration, register stores).
  EXPECT_NE(n.find(static_cast<char>(kOpDefineFunction)), std::string::npos);
  EXPECT_NE(n.find(static_cast<char>(kOpDeclareLocalValue)), std::string::npos);
  EXPECT_NE(r.find(static_cast<char>(kOpDefineFunctionEx)), std::string::npos);
  EXPECT_EQ(r.find(static_cast<char>(kOpDeclareLocalValue)), std::string::npos);
  EXPECT_NE(r.find(static_cast<char>(kOpCopyToRegister)), std::string::npos);
  EXPECT_NE(i.find(static_cast<char>(kOpDefineFunction)), std::string::npos);
}

TEST(ScriptCompilerMovieTest, SourceOutsideTheSubsetIsAnErrorWithItsLine) {
  const char* const kBad[] = {"var a = ;", "x = 1;\ny = (2;", "o.a = o.b = 1;", "for (var k in o) { break; }", "'open"};
  for (const char* source : kBad) {
    Bytes block;
    std::string error;
    EXPECT_FALSE(CompileScript(source, ScriptShape::kNamedParameters, &block, &error)) << source;
    EXPECT_EQ(error.rfind("line ", 0), 0u) << source << ": " << error;
  }
}

}  // namespace
}  // namespace vxm::tools
