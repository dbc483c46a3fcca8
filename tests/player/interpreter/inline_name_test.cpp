// Inline text pushed for an instruction that takes it as a name (a
// variable's or member's name, the function of a call) becomes the name
// interning it finds, kept per push entry, in pre-decoded stretches. The
// translation decides which pushes those are; the programs below run with
// the fast paths on and off and must agree and trace what they mean, also
// where the kept name must not hold (case rules, paths, sweeps of names,
// with-scopes, prototypes and __resolve).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/bytecode/action_codes.h"
#include "inline_programs.h"
#include "player/interpreter/stretch_code.h"

namespace vxm::test {
namespace {

using tools::ActionAssembler;
using tools::PushItem;
using namespace inline_text;

// The kinds of the push operations of a translation of the whole block.
std::vector<uint8_t> PushKinds(const tools::Bytes& block) {
  // Translation starts at offset 0 and may end before the block does, so the result lists only the
  // pushes that were reached.
  StretchCode code;
  TranslateStretch(block.data(), static_cast<uint32_t>(block.size()), 0, &code);
  std::vector<uint8_t> kinds;
  for (const StretchOp& op : code.ops) {
    // Pushes of integers and booleans are left out, so a row's list counts its inline texts alone:
    // x pushed with true yields one kind, not two.
    if (op.kind == kStretchPushString || op.kind == kStretchPushName) kinds.push_back(op.kind);
  }
  return kinds;
}

constexpr uint8_t kName = kStretchPushName;
constexpr uint8_t kText = kStretchPushString;

struct MarkCase {
  const char* what;
  // A plain function pointer, so the lambdas in the table can capture nothing.
  void (*write)(ActionAssembler&);
  std::vector<uint8_t> kinds;  // of the inline-text pushes, in order
};

const MarkCase kMarkCases[] = {
    {"a variable read and a value traced", [](ActionAssembler& a) { a.Push(S("x")).Op(kOpReadVariable).Push(S("t")).Op(kOpTrace); },
     {kName, kText}},
    {"a write: the name below the value, the value a text",
     [](ActionAssembler& a) { a.Push({S("x"), S("v")}).Op(kOpWriteVariable); }, {kName, kText}},
    {"a member write of a computed value",
     [](ActionAssembler& a) {
       // The m waits on the stack while y is read and 1 is added to it, and is consumed only by
       // the member write at the end. It still counts as a name, because no instruction in between
       // touches it.
       a.Push({S("o")}).Op(kOpReadVariable).Push({S("m"), S("y")}).Op(kOpReadVariable).Push(I(1)).Op(kOpAdd).Op(kOpWriteMember);
     },
     {kName, kName, kName}},
    {"calls: by name, a method and a construction with a text argument",
     [](ActionAssembler& a) {
       // The call takes f from the top, then the count 1, then one argument. That known count is
       // what shows arg to be consumed as a value, so it stays a text.
       a.Push({S("arg"), I(1), S("f")}).Op(kOpCallNamed).Op(kOpDrop);
       a.Push({I(0), S("o")}).Op(kOpReadVariable).Push(S("m")).Op(kOpCallMember).Op(kOpDrop);
       a.Push({I(0), S("P")}).Op(kOpConstructNamed).Op(kOpDrop);
     },
     {kText, kName, kName, kName, kName}},
    {"a call whose count is not a pushed integer leaves what is below as texts",
     [](ActionAssembler& a) {
       // Reading n replaces it with a value known only at run time, and that value becomes the
       // call's argument count. The translation can't tell whether the call consumes the text
       // below, so the read that follows doesn't make it a name.
       a.Push({S("below"), S("n")}).Op(kOpReadVariable).Push(S("f")).Op(kOpCallNamed);
       a.Op(kOpReadVariable);
     },
     {kText, kName, kName}},
    {"a text copied into a register stays a text",
     [](ActionAssembler& a) { a.Push(S("x")).CopyToRegister(1).Op(kOpReadVariable).Op(kOpDrop); }, {kText}},
    {"a text that crosses a branch stays a text",
     [](ActionAssembler& a) {
       auto skip = a.NewLabel();
       // The condition is taken off by the jump, but x is still on the stack there. Its read comes
       // after the branch, although the label sits right behind the jump.
       a.Push({S("x"), PushItem::Boolean(true)}).JumpIf(skip);
       a.Place(skip).Op(kOpReadVariable).Op(kOpDrop);
     },
     {kText}},
    {"a text left on the stack past the translation stays a text",
     [](ActionAssembler& a) { a.Push({S("x"), S("y")}).Op(kOpReadVariable).Op(kOpTypeName); },
     {kText, kName}},
    {"a text both read as a name and traced from one record",
     [](ActionAssembler& a) { a.Push({S("k"), S("k")}).Op(kOpReadVariable).Op(kOpTrace).Op(kOpTrace); }, {kText, kName}},
};

TEST(InlineNameTest, TheTranslationMakesNamesOfTheTextsOnlyANameInstructionConsumes) {
  for (const MarkCase& c : kMarkCases) {
    ActionAssembler a;
    c.write(a);
    // Whole lists are compared, so a missing or extra push fails the row just as a wrong kind
    // does.
    EXPECT_EQ(PushKinds(a.End().Finish()), c.kinds) << c.what;
  }
}

struct NameCase {
  const char* what;
  int version;
  void (*write)(ActionAssembler&);
  // A std::string rather than a literal, because one row builds its trace with Repeated.
  std::string trace;
};

// x = y op n by inline names, as one record pushes them.
void Assign(ActionAssembler& a, const char* x, const char* y, uint8_t op, int n) {
  // The target x lies below y, so the read takes y and leaves x for the write at the end. With y =
  // 1, op add and n = 1, x becomes 2.
  a.Push({S(x), S(y)}).Op(kOpReadVariable).Push(I(n)).Op(op).Op(kOpWriteVariable);
}

void TraceTypeOf(ActionAssembler& a, const char* name) { a.Push(S(name)).Op(kOpReadVariable).Op(kOpTypeName).Op(kOpTrace); }

// x = X + 1 three times, then trace X and x: one variable below version 7.
void CaseRules(ActionAssembler& a) {
  Write(a, "X", I(1));
  // With one shared variable the three turns count 1 up to 4, and both reads give 4. With two
  // variables X stays 1, so each turn writes 2 to x again.
  Loop(a, 3, [](ActionAssembler& b) { Assign(b, "x", "X", kOpAdd, 1); });
  Read(a, "X");
  a.Op(kOpTrace);
  Read(a, "x");
  a.Op(kOpTrace);
}

std::string Repeated(const std::string& line, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += line;
  return out;
}

const NameCase kNameCases[] = {
    {"names that differ only in case are one variable below version 7", 6, CaseRules, "4\n4\n"},
    {"names that differ only in case are two variables from version 7", 7, CaseRules, "1\n2\n"},
    {"x = y + 1 is not x = x + 1 however alike the records", 7,
     [](ActionAssembler& a) {
       Write(a, "x", I(10));
       Write(a, "y", I(1));
       Loop(a, 3, [](ActionAssembler& b) {
         // y stays 1, so x is 2 on every turn. If the record were run as x = x + 1, the trace
         // would be 11, 12, 13.
         Assign(b, "x", "y", kOpAdd, 1);
         Read(b, "x");  // x gets its kept answer too
         b.Op(kOpTrace);
       });
     },
     "2\n2\n2\n"},
    {"x = x + 1 and x = x + y by inline names", 6,
     [](ActionAssembler& a) {
       Write(a, "x", I(0));
       Write(a, "y", I(5));
       Loop(a, 4, [](ActionAssembler& b) {
         Assign(b, "x", "x", kOpAdd, 1);
         // The upper x is read and the lower one is kept as the target. Each turn adds 1 and then
         // 5, so four turns from 0 give 24.
         b.Push({S("x"), S("x")}).Op(kOpReadVariable).Push(S("y")).Op(kOpReadVariable).Op(kOpAdd).Op(kOpWriteVariable);
       });
       Read(a, "x");
       a.Op(kOpTrace);
     },
     "24\n"},
    {"texts that are paths are read and written as paths", 6,
     [](ActionAssembler& a) {
       Write(a, "v", I(7));
       Loop(a, 2, [](ActionAssembler& b) {
         Read(b, "_root.v");
         b.Op(kOpTrace);
         Read(b, "/:v");
         b.Op(kOpTrace);
         Assign(b, "_root.v", "_root.v", kOpAdd, 1);
       });
       // Reading by the plain name shows that the path writes reached this very variable: 7 plus
       // two turns is 9. A variable literally named by the path would have left it at 7.
       Read(a, "v");
       a.Op(kOpTrace);
     },
     "7\n7\n8\n8\n9\n"},
    {"a name nothing defines while garbage is made, then defined", 7,
     [](ActionAssembler& a) {
       Write(a, "s", S(""));
       Loop(a, 60, [](ActionAssembler& b) {
         TraceTypeOf(b, "ghost");
         // s = s + "garbage of the loop" (a new string each turn)
         b.Push({S("s"), S("s")}).Op(kOpReadVariable).Push(S("garbage of the loop")).Op(kOpAdd).Op(kOpWriteVariable);
         // The write comes after the trace of turn 40, so turns 0 to 40 give 41 lines of
         // undefined, and turns 41 to 59 give 19 of string.
         When(b, 40, [](ActionAssembler& c) { Write(c, "ghost", S("here")); });
       });
     },
     Repeated("undefined\n", 41) + Repeated("string\n", 19)},
    {"calls, constructions and methods by inline name", 7,
     [](ActionAssembler& a) {
       a.BeginFunction("f", {"n"});
       Read(a, "n");
       a.Push(I(2)).Op(kOpNumMultiply).Op(kOpReturn).EndFunction();
       a.BeginFunction("P", {"n"});
       Read(a, "this");
       a.Push(S("n"));
       Read(a, "n");
       a.Op(kOpWriteMember).EndFunction();
       // Builds o = {K: P}, so the same constructor is reached once by its own name and once as a
       // member.
       a.Push({S("o"), S("K")});
       Read(a, "P");
       a.Push(I(1)).Op(kOpMakeObject).Op(kOpWriteVariable);
       Loop(a, 2, [](ActionAssembler& b) {
         // Arguments go below the count, so i has to be read before the count and the function's
         // name are pushed. Turn 1 gives f(1) = 2 and then 1 from both constructions.
         Read(b, "i");
         b.Push({I(1), S("f")}).Op(kOpCallNamed).Op(kOpTrace);
         Read(b, "i");
         b.Push({I(1), S("P")}).Op(kOpConstructNamed).Push(S("n")).Op(kOpReadMember).Op(kOpTrace);
         Read(b, "i");
         b.Push(I(1));
         Read(b, "o");
         b.Push(S("K")).Op(kOpConstructMember).Push(S("n")).Op(kOpReadMember).Op(kOpTrace);
         b.Push(I(0));
         Read(b, "o");
         // The object o has no member f, although a function f exists as a variable. The result
         // must be undefined, so a name that found the function in one place must not find it
         // here.
         b.Push(S("f")).Op(kOpCallMember).Op(kOpTypeName).Op(kOpTrace);
       });
     },
     "0\n0\n0\nundefined\n2\n1\n1\nundefined\n"},
    {"a text read as a name and traced as a value from one record", 6,
     [](ActionAssembler& a) {
       Write(a, "k", S("kv"));
       // The read takes the upper k and yields kv, which is traced first. The lower k is then
       // traced as its own text, so one record needs both treatments.
       Loop(a, 2, [](ActionAssembler& b) { b.Push({S("k"), S("k")}).Op(kOpReadVariable).Op(kOpTrace).Op(kOpTrace); });
     },
     "kv\nk\nkv\nk\n"},
    {"a name that crosses a branch on its way to its read", 7,
     [](ActionAssembler& a) {
       Write(a, "v", I(3));
       Loop(a, 2, [](ActionAssembler& b) {
         auto skip = b.NewLabel();
         b.Push(S("v"));
         Read(b, "i");
         // The jump is not taken at i = 0 and taken at i = 1. Both ways lead to the same read,
         // with v pushed before the branch.
         b.Push(I(1)).Op(kOpEquals).JumpIf(skip);
         b.Place(skip).Op(kOpReadVariable).Op(kOpTrace);
       });
     },
     "3\n3\n"},
    {"empty, number-like and long names", 7,
     [](ActionAssembler& a) {
       // Static, so that the inner lambda can use it without a capture and the pointers from c_str
       // stay valid.
       static const std::string kLong(300, 'n');
       Write(a, "12", I(5));
       Write(a, kLong.c_str(), I(6));
       Loop(a, 2, [](ActionAssembler& b) {
         Read(b, "12");
         b.Op(kOpTrace);
         Read(b, kLong.c_str());
         b.Op(kOpTrace);
         TraceTypeOf(b, "");
         Assign(b, kLong.c_str(), kLong.c_str(), kOpAdd, 1);
       });
     },
     "5\n6\nundefined\n5\n7\nundefined\n"},
    {"a name beyond ASCII by the code page below version 6", 5,
     [](ActionAssembler& a) {
       Write(a, "caf\xe9", I(1));
       // The byte e9 alone is not valid UTF-8, so the name depends on the code page. All the
       // pushes must find the same variable for 1 to reach 4 in three turns.
       Loop(a, 3, [](ActionAssembler& b) { Assign(b, "caf\xe9", "caf\xe9", kOpAdd, 1); });
       Read(a, "caf\xe9");
       a.Op(kOpTrace);
     },
     "4\n"},
    {"a with-scope around the loop answers the names first", 6,
     [](ActionAssembler& a) {
       a.Push({S("o"), S("v"), I(1), I(1)}).Op(kOpMakeObject).Op(kOpWriteVariable);
       Read(a, "o");
       a.BeginWith();
       // Both the read and the write of v must land on o, taking its member from 1 to 4. The
       // timeline gets no v, which the last trace checks.
       Loop(a, 3, [](ActionAssembler& b) { Assign(b, "v", "v", kOpAdd, 1); });
       a.EndWith();
       TraceMember(a, "o", "v");
       TraceTypeOf(a, "v");
     },
     "4\nundefined\n"},
    {"a prototype replaced mid-loop answers the next member read", 7,
     [](ActionAssembler& a) {
       a.Push({S("p"), S("m"), I(1), I(1)}).Op(kOpMakeObject).Op(kOpWriteVariable);
       a.Push({S("q"), S("m"), I(2), I(1)}).Op(kOpMakeObject).Op(kOpWriteVariable);
       a.Push({S("o"), I(0)}).Op(kOpMakeObject).Op(kOpWriteVariable);
       Read(a, "o");
       a.Push(S("__proto__"));
       Read(a, "p");
       a.Op(kOpWriteMember);
       Loop(a, 4, [](ActionAssembler& b) {
         TraceMember(b, "o", "m");
         // The link changes after the trace of turn 1, so turns 0 and 1 see p's 1 and turns 2 and
         // 3 see q's 2. The object never has its own m, so only the replaced link can change the
         // answer.
         When(b, 1, [](ActionAssembler& c) {
           Read(c, "o");
           c.Push(S("__proto__"));
           Read(c, "q");
           c.Op(kOpWriteMember);
         });
       });
     },
     "1\n1\n2\n2\n"},
    {"__resolve answers the names nothing defines", 7,
     [](ActionAssembler& a) {
       Read(a, "_root");
       a.Push(S("__resolve"));
       a.BeginFunction("", {"n"});
       Read(a, "n");
       a.Push(S("!")).Op(kOpAdd).Op(kOpReturn).EndFunction();
       a.Op(kOpWriteMember);
       Loop(a, 3, [](ActionAssembler& b) {
         Read(b, "missing");
         b.Op(kOpTrace);
         // Once the variable is defined at the end of turn 1, it must win over __resolve, so turn
         // 2 traces found without the exclamation mark.
         When(b, 1, [](ActionAssembler& c) { Write(c, "missing", S("found")); });
       });
     },
     "missing!\nmissing!\nfound\n"},
};

TEST(InlineNameTest, ProgramsOfInlineNamesAgreeWithTheFullLoop) {
  for (const NameCase& c : kNameCases) {
    ActionAssembler a;
    c.write(a);
    // The version is given here and not by the writer, which lets two rows share CaseRules and
    // expect different traces.
    ExpectLikeTheFullLoop(a.End().Finish(), c.version, c.trace, c.what);
  }
}

}  // namespace
}  // namespace vxm::test
