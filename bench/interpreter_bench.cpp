// The interpreter loop against an embedded JavaScript engine on the same
// programs: arithmetic on registers, variables and members by name, string
// building, a member of a string primitive and recursive calls (fib 25).
// bench-links: vxm_builtins vxm_tools duktape
#include <benchmark/benchmark.h>
#include <duktape.h>

#include <cstdio>
#include <string>

#include "core/bytecode/action_codes.h"
#include "core/bytecode/action_format.h"
#include "player/interpreter/action_interpreter.h"
#include "player/timeline/action_queue.h"
#include "player/player.h"
#include "player/movie/sprite.h"
#include "tools/lib/action_assembler.h"

namespace vxm {
namespace {

using tools::ActionAssembler;
using tools::Bytes;
using tools::PushItem;

// Each program exists twice: assembled as bytecode for the player's interpreter and as source for
// Duktape. RunBytecode starts one player, then queues the block on the root sprite and runs the
// queue once per iteration; RunScript compiles its source once and calls the function once per
// iteration. Assembling, start-up and compiling therefore stay outside the timed loops. A program
// that ends in a trace shows its result as the benchmark's label.
constexpr int kLoopCount = 10000;
// The engine's sources repeat both counts as the literals 10000 and 1000, so a change here must be
// made there as well.
constexpr int kConcatCount = 1000;

// for (r0 = 0; r0 < count; r0++) { body }, with the loop test fused.
void CountedLoop(ActionAssembler& a, int count, void (*body)(ActionAssembler&)) {
  // Register 0 belongs to the loop: a body must not write it and must leave the stack as it found
  // it.
  auto top = a.NewLabel();
  auto done = a.NewLabel();
  // CopyToRegister leaves the value on the stack, hence the drop after it.
  a.Push(PushItem::Integer(0)).CopyToRegister(0).Op(kOpDrop);
  a.Place(top).Push({PushItem::Register(0), PushItem::Integer(count)}).Op(kOpLess).Op(kOpLogicalNot).JumpIf(done);
  body(a);
  a.Push(PushItem::Register(0)).Op(kOpIncrement).CopyToRegister(0).Op(kOpDrop).Jump(top);
  a.Place(done);
}

Bytes RegisterArithmetic() {
  ActionAssembler a;
  a.Push(PushItem::Integer(0)).CopyToRegister(1).Op(kOpDrop);
  CountedLoop(a, kLoopCount, [](ActionAssembler& b) {
    // The multiplication takes the top two values, giving r1 + r0 * 3; the remainder by 1000 keeps
    // the sum small. From r1 = 0, r0 = 1 gives 3 and r0 = 2 then gives 9.
    b.Push({PushItem::Register(1), PushItem::Register(0), PushItem::Integer(3)}).Op(kOpNumMultiply).Op(kOpAdd);
    b.Push(PushItem::Integer(1000)).Op(kOpModulo).CopyToRegister(1).Op(kOpDrop);
  });
  return a.End().Finish();
}

// o = {x: 0, y: 1}; for (i = 0; i < count; i++) o.x = o.x + o.y;  all by name
Bytes VariableAndMemberAccess() {
  ActionAssembler a;
  // The order fixes the indices used below: i is 0, o is 1, x is 2 and y is 3.
  a.ConstantPool({"i", "o", "x", "y"});
  const PushItem i = PushItem::Constant(0), o = PushItem::Constant(1), x = PushItem::Constant(2),
                 y = PushItem::Constant(3);
  // The object is made from name and value pairs with their count, 2, on top. The name o lies
  // beneath them and is left for the variable write.
  a.Push({o, x, PushItem::Integer(0), y, PushItem::Integer(1), PushItem::Integer(2)}).Op(kOpMakeObject)
      .Op(kOpWriteVariable);
  a.Push({i, PushItem::Integer(0)}).Op(kOpWriteVariable);
  auto top = a.NewLabel();
  auto done = a.NewLabel();
  a.Place(top).Push(i).Op(kOpReadVariable).Push(PushItem::Integer(kLoopCount)).Op(kOpLess).Op(kOpLogicalNot)
      .JumpIf(done);
  // The first object and name stay on the stack as the target of the final member write, while the
  // sum is worked out above them.
  a.Push(o).Op(kOpReadVariable).Push(x).Push(o).Op(kOpReadVariable).Push(x).Op(kOpReadMember);
  a.Push(o).Op(kOpReadVariable).Push(y).Op(kOpReadMember).Op(kOpAdd).Op(kOpWriteMember);
  // One i is used up by the read; the other remains as the name to write to.
  a.Push({i, i}).Op(kOpReadVariable).Op(kOpIncrement).Op(kOpWriteVariable).Jump(top);
  // o.x starts at 0 and grows by y = 1 in each round, so this traces 10000.
  a.Place(done).Push(o).Op(kOpReadVariable).Push(x).Op(kOpReadMember).Op(kOpTrace);
  return a.End().Finish();
}

Bytes StringBuilding() {
  ActionAssembler a;
  a.Push(PushItem::String("")).CopyToRegister(1).Op(kOpDrop);
  CountedLoop(a, kConcatCount, [](ActionAssembler& b) {
    // The string gains two characters a round and ends at 2000.
    b.Push({PushItem::Register(1), PushItem::String("ab")}).Op(kOpAdd).CopyToRegister(1).Op(kOpDrop);
  });
  return a.End().Finish();
}

// s = "hello"; for (...) n = s.length  (a member of a string primitive)
Bytes StringLength() {
  ActionAssembler a;
  a.Push(PushItem::String("hello")).CopyToRegister(1).Op(kOpDrop);
  CountedLoop(a, kLoopCount, [](ActionAssembler& b) {
    b.Push({PushItem::Register(1), PushItem::String("length")}).Op(kOpReadMember).CopyToRegister(2).Op(kOpDrop);
  });
  a.Push(PushItem::Register(2)).Op(kOpTrace);
  return a.End().Finish();
}

// function fib(n) { return n < 2 ? n : fib(n - 1) + fib(n - 2) }  fib(25)
Bytes Fib25() {
  ActionAssembler a;
  a.ConstantPool({"fib"});
  auto recurse = a.NewLabel();
  // n arrives in register 1, so the body reads it without a lookup by name; this, arguments and
  // super are not made.
  a.BeginFunctionEx("fib", 2, kSuppressThis | kSuppressArguments | kSuppressSuper, {tools::FunctionParam{"n", 1}});
  a.Push({PushItem::Register(1), PushItem::Integer(2)}).Op(kOpLess).Op(kOpLogicalNot).JumpIf(recurse);
  a.Push(PushItem::Register(1)).Op(kOpReturn);
  a.Place(recurse);
  a.Push({PushItem::Register(1), PushItem::Integer(1)}).Op(kOpNumSubtract);
  // A call expects the arguments, then their count, then the name on top. The first result waits
  // on the stack during the second call, and register 1 must still hold this call's n afterwards.
  a.Push({PushItem::Integer(1), PushItem::Constant(0)}).Op(kOpCallNamed);
  a.Push({PushItem::Register(1), PushItem::Integer(2)}).Op(kOpNumSubtract);
  a.Push({PushItem::Integer(1), PushItem::Constant(0)}).Op(kOpCallNamed);
  a.Op(kOpAdd).Op(kOpReturn).EndFunction();
  // fib(25) is 75025, which becomes the label.
  a.Push({PushItem::Integer(25), PushItem::Integer(1), PushItem::Constant(0)}).Op(kOpCallNamed).Op(kOpTrace);
  return a.End().Finish();
}

class BenchPlayer : public Player {
 public:
  BenchPlayer() : Player(nullptr) {}
  // Only the latest text is kept, as a copy.
  void TraceOutput(const char* text) override { lastTrace = text; }
  std::string lastTrace;
};

void RunBytecode(benchmark::State& state, const Bytes& block) {
  BenchPlayer player;
  if (!player.Init()) {
    state.SkipWithError("player");
    return;
  }
  Sprite* root = player.levelZero();
  for (auto _ : state) {
    // The queue gets the block's address, so the block must live until the loop ends; the callers'
    // temporaries do. The player is kept between iterations, so the programs set their variables
    // anew at the start.
    player.displayList().queues[kQueueFrame]->Add(&player, block.data(), 0, root, -1, &root->security,
                                                  static_cast<int32_t>(block.size()));
    ActionInterpreter::DoActions(player, false);
  }
  if (player.abortFlag) state.SkipWithError("aborted");
  if (!player.lastTrace.empty()) state.SetLabel(player.lastTrace);
}

void RunScript(benchmark::State& state, const char* source) {
  duk_context* ctx = duk_create_heap_default();
  duk_push_string(ctx, source);
  duk_push_string(ctx, "bench");
  // Compiling takes the source and the file name off the stack and leaves the function, or the
  // error on failure.
  if (duk_pcompile(ctx, DUK_COMPILE_FUNCTION) != 0) {
    state.SkipWithError(duk_safe_to_string(ctx, -1));
    duk_destroy_heap(ctx);
    return;
  }
  for (auto _ : state) {
    // The call uses up the function, so a copy is called and the original stays for the next
    // round. Popping the result keeps the stack at the same height.
    duk_dup(ctx, -1);
    duk_pcall(ctx, 0);
    duk_pop(ctx);
  }
  duk_destroy_heap(ctx);
}

void BM_RegisterArithmetic(benchmark::State& s) { RunBytecode(s, RegisterArithmetic()); }
void BM_RegisterArithmeticEngine(benchmark::State& s) {
  RunScript(s, "function(){var s=0; for (var i=0;i<10000;i++) s=(s+i*3)%1000; return s;}");
}
void BM_VariableAndMemberAccess(benchmark::State& s) { RunBytecode(s, VariableAndMemberAccess()); }
void BM_VariableAndMemberAccessEngine(benchmark::State& s) {
  // Undeclared names: global variables looked up by name, as timeline variables are.
  RunScript(s, "function(){o={x:0,y:1}; for (i=0;i<10000;i++) o.x=o.x+o.y; return o.x;}");
}
void BM_StringBuilding(benchmark::State& s) { RunBytecode(s, StringBuilding()); }
void BM_StringBuildingEngine(benchmark::State& s) {
  RunScript(s, "function(){var s=''; for (var i=0;i<1000;i++) s=s+'ab'; return s.length;}");
}
void BM_StringLength(benchmark::State& s) { RunBytecode(s, StringLength()); }
void BM_StringLengthEngine(benchmark::State& s) {
  RunScript(s, "function(){var s='hello', n=0; for (var i=0;i<10000;i++) n=s.length; return n;}");
}
void BM_Fib25(benchmark::State& s) { RunBytecode(s, Fib25()); }
void BM_Fib25Engine(benchmark::State& s) {
  RunScript(s, "function(){function fib(n){return n<2?n:fib(n-1)+fib(n-2);} return fib(25);}");
}

BENCHMARK(BM_RegisterArithmetic);
BENCHMARK(BM_RegisterArithmeticEngine);
BENCHMARK(BM_VariableAndMemberAccess);
BENCHMARK(BM_VariableAndMemberAccessEngine);
BENCHMARK(BM_StringBuilding);
BENCHMARK(BM_StringBuildingEngine);
BENCHMARK(BM_StringLength);
BENCHMARK(BM_StringLengthEngine);
BENCHMARK(BM_Fib25);
BENCHMARK(BM_Fib25Engine);

}  // namespace
}  // namespace vxm
