// Whole movies whose frame scripts take the by-name roads (functions with
// activation objects, timeline variables, members of objects held in
// variables), played headless from the movie file as vxm-run plays them,
// against an embedded JavaScript engine running the same program from
// source in the same run. Each iteration times both whole runs (start-up
// included); the counters give the seconds of each and their ratio.
// Both print the same result; a mismatch stops the benchmark.
//   movie_script_bench --benchmark_repetitions=3
// bench-links: vxm_headless vxm_builtins duktape
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <string>

#include "core/bytecode/action_codes.h"
#include "core/bytecode/action_format.h"
#include "core/memory/garbage_collector.h"
#include "bench/whole_movie_runs.h"
#include "tools/lib/action_assembler.h"
#include "tools/lib/movie_builder.h"

namespace vxm {
namespace {

using tools::ActionAssembler;
using tools::Bytes;
using tools::FunctionParam;
using tools::PushItem;

using bench::SmallLevel;
using bench::Steps;

const int kFibArgument = SmallLevel() == 1 ? 20 : SmallLevel() == 2 ? 18 : 27;
const int kVariableSteps = Steps(3000000);
const int kMemberSteps = Steps(1000000);
const int kAppendSteps = Steps(200000);
const int kClipReadSteps = Steps(1000000);

// while (i < count) { body; i++ }  with i a timeline variable (constant 0).
void NamedLoop(ActionAssembler& a, int count, void (*body)(ActionAssembler&)) {
  const PushItem i = PushItem::Constant(0);
  a.Push({i, PushItem::Integer(0)}).Op(kOpWriteVariable);
  auto top = a.NewLabel();
  auto done = a.NewLabel();
  a.Place(top).Push(i).Op(kOpReadVariable).Push(PushItem::Integer(count)).Op(kOpLess).Op(kOpLogicalNot).JumpIf(done);
  body(a);
  a.Push({i, i}).Op(kOpReadVariable).Op(kOpIncrement).Op(kOpWriteVariable).Jump(top);
  a.Place(done);
}

// The body of fib: n < 2 ? n : fib(n - 1) + fib(n - 2), n pushed by readN,
// the comparison by less (the typed one or the oldest numeric one). The
// constant pool holds "fib" and "n", as a compiler writes it.
void FibBody(ActionAssembler& a, void (*readN)(ActionAssembler&), uint8_t less) {
  auto recurse = a.NewLabel();
  readN(a);
  a.Push(PushItem::Integer(2)).Op(less).Op(kOpLogicalNot).JumpIf(recurse);
  readN(a);
  a.Op(kOpReturn);
  a.Place(recurse);
  readN(a);
  a.Push(PushItem::Integer(1)).Op(kOpNumSubtract).Push({PushItem::Integer(1), PushItem::Constant(0)}).Op(kOpCallNamed);
  readN(a);
  a.Push(PushItem::Integer(2)).Op(kOpNumSubtract).Push({PushItem::Integer(1), PushItem::Constant(0)}).Op(kOpCallNamed);
  a.Op(kOpAdd).Op(kOpReturn);
}

void CallFibAndTrace(ActionAssembler& a) {
  a.Push({PushItem::Integer(kFibArgument), PushItem::Integer(1), PushItem::Constant(0)}).Op(kOpCallNamed)
      .Op(kOpTrace);
}

// function fib(n) by the older definition: n by name on the activation.
Bytes FibByName() {
  ActionAssembler a;
  a.ConstantPool({"fib", "n"});
  a.BeginFunction("fib", {"n"});
  FibBody(a, [](ActionAssembler& b) { b.Push(PushItem::Constant(1)).Op(kOpReadVariable); }, kOpLess);
  a.EndFunction();
  CallFibAndTrace(a);
  return a.End().Finish();
}

// The newer definition, n preloaded into register 1; the comparison of the
// oldest form. With arguments kept (neither suppressed nor preloaded) the
// body names `arguments` (read and dropped, as `arguments;` compiles) and
// the call has an activation object holding it.
Bytes FibInRegister(bool keepArguments) {
  ActionAssembler a;
  uint16_t flags = kSuppressThis | kSuppressSuper | (keepArguments ? 0 : kSuppressArguments);
  a.ConstantPool({"fib", "arguments"});
  a.BeginFunctionEx("fib", 2, flags, {FunctionParam{"n", 1}});
  if (keepArguments) a.Push(PushItem::Constant(1)).Op(kOpReadVariable).Op(kOpDrop);
  FibBody(a, [](ActionAssembler& b) { b.Push(PushItem::Register(1)); }, kOpNumLess);
  a.EndFunction();
  CallFibAndTrace(a);
  return a.End().Finish();
}

// s = 0; for (i = 0; i < count; i++) s = s + i;  all timeline variables
Bytes TimelineSum() {
  ActionAssembler a;
  a.ConstantPool({"i", "s"});
  const PushItem i = PushItem::Constant(0), s = PushItem::Constant(1);
  a.Push({s, PushItem::Integer(0)}).Op(kOpWriteVariable);
  NamedLoop(a, kVariableSteps, [](ActionAssembler& b) {
    const PushItem i = PushItem::Constant(0), s = PushItem::Constant(1);
    b.Push({s, s}).Op(kOpReadVariable).Push(i).Op(kOpReadVariable).Op(kOpAdd).Op(kOpWriteVariable);
  });
  a.Push(s).Op(kOpReadVariable).Op(kOpTrace);
  return a.End().Finish();
}

// o = {a: 0}; for (i = 0; i < count; i++) o.a = o.a + 1;
Bytes MemberIncrement() {
  ActionAssembler a;
  a.ConstantPool({"i", "o", "a"});
  const PushItem o = PushItem::Constant(1), m = PushItem::Constant(2);
  a.Push({o, m, PushItem::Integer(0), PushItem::Integer(1)}).Op(kOpMakeObject).Op(kOpWriteVariable);
  NamedLoop(a, kMemberSteps, [](ActionAssembler& b) {
    const PushItem o = PushItem::Constant(1), m = PushItem::Constant(2);
    b.Push(o).Op(kOpReadVariable).Push(m).Push(o).Op(kOpReadVariable).Push(m).Op(kOpReadMember);
    b.Push(PushItem::Integer(1)).Op(kOpAdd).Op(kOpWriteMember);
  });
  a.Push(o).Op(kOpReadVariable).Push(m).Op(kOpReadMember).Op(kOpTrace);
  return a.End().Finish();
}

// s = ""; for (i = 0; i < count; i++) s = s + "x"; trace(s.length)
Bytes StringAppend() {
  ActionAssembler a;
  a.ConstantPool({"i", "s", "x", "length"});
  const PushItem s = PushItem::Constant(1);
  a.Push({s, PushItem::String("")}).Op(kOpWriteVariable);
  NamedLoop(a, kAppendSteps, [](ActionAssembler& b) {
    const PushItem s = PushItem::Constant(1);
    b.Push({s, s}).Op(kOpReadVariable).Push(PushItem::Constant(2)).Op(kOpAdd).Op(kOpWriteVariable);
  });
  a.Push(s).Op(kOpReadVariable).Push(PushItem::Constant(3)).Op(kOpReadMember).Op(kOpTrace);
  return a.End().Finish();
}

// v = 1; for (i = 0; i < count; i++) r = _root.v + this.v; trace(r)
Bytes ClipMemberReads() {
  ActionAssembler a;
  a.ConstantPool({"i", "v", "r", "_root", "this"});
  a.Push({PushItem::Constant(1), PushItem::Integer(1)}).Op(kOpWriteVariable);
  NamedLoop(a, kClipReadSteps, [](ActionAssembler& b) {
    const PushItem v = PushItem::Constant(1);
    b.Push({PushItem::Constant(2), PushItem::Constant(3)}).Op(kOpReadVariable).Push(v).Op(kOpReadMember);
    b.Push(PushItem::Constant(4)).Op(kOpReadVariable).Push(v).Op(kOpReadMember).Op(kOpAdd).Op(kOpWriteVariable);
  });
  a.Push(PushItem::Constant(2)).Op(kOpReadVariable).Op(kOpTrace);
  return a.End().Finish();
}

void SideBySide(benchmark::State& state, const Bytes& block, int version, const char* name,
                const std::string& source) {
  std::string path = bench::WriteOneFrameMovie(block, version, std::string("movie_script_bench_") + name);
  if (path.empty()) {
    state.SkipWithError("cannot write the movie");
    return;
  }
  if (SmallLevel() != 0) GarbageCollector::SetTickSourceForTesting(&bench::CountedTicks);
  double player = 0, engine = 0;
  std::string played, expected;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    played = bench::PlayMovie(path);
    auto middle = std::chrono::steady_clock::now();
    expected = bench::RunEngine(source);
    auto end = std::chrono::steady_clock::now();
    player += std::chrono::duration<double>(middle - start).count();
    engine += std::chrono::duration<double>(end - middle).count();
  }
  std::remove(path.c_str());
  if (played != expected) {
    state.SkipWithError(("results differ: " + played + " / " + expected).c_str());
    return;
  }
  auto n = static_cast<double>(state.iterations());
  state.counters["player_s"] = player / n;
  state.counters["engine_s"] = engine / n;
  state.counters["ratio"] = engine > 0 ? player / engine : 0;
  state.SetLabel(played);
}

void BM_FibByName(benchmark::State& s) {
  SideBySide(s, FibByName(), 6, "fib_by_name",
             bench::Sized("function fib(n){if(n<2)return n;return fib(n-1)+fib(n-2);} fib(%d)", kFibArgument));
}
void BM_FibRegisterByName(benchmark::State& s) {
  SideBySide(s, FibInRegister(false), 8, "fib_register",
             bench::Sized("function fib(n){if(n<2)return n;return fib(n-1)+fib(n-2);} fib(%d)", kFibArgument));
}
void BM_FibRegisterWithArguments(benchmark::State& s) {
  SideBySide(s, FibInRegister(true), 8, "fib_arguments",
             bench::Sized("function fib(n){arguments;if(n<2)return n;return fib(n-1)+fib(n-2);} fib(%d)", kFibArgument));
}
void BM_TimelineVariableSum(benchmark::State& s) {
  SideBySide(s, TimelineSum(), 6, "timeline_sum", bench::Sized("s=0; for(i=0;i<%d;i++) s=s+i; s", kVariableSteps));
}
void BM_MemberIncrement(benchmark::State& s) {
  SideBySide(s, MemberIncrement(), 6, "member_increment", bench::Sized("o={a:0}; for(i=0;i<%d;i++) o.a=o.a+1; o.a", kMemberSteps));
}
void BM_StringAppend(benchmark::State& s) {
  SideBySide(s, StringAppend(), 6, "string_append", bench::Sized("s=''; for(i=0;i<%d;i++) s=s+'x'; s.length", kAppendSteps));
}
void BM_RootAndThisReads(benchmark::State& s) {
  SideBySide(s, ClipMemberReads(), 6, "clip_reads",
             bench::Sized("var _root=this; v=1; for(i=0;i<%d;i++) r=_root.v+this.v; r", kClipReadSteps));
}

#define SIDE_BY_SIDE(name) BENCHMARK(name)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime()
SIDE_BY_SIDE(BM_FibByName);
SIDE_BY_SIDE(BM_FibRegisterByName);
SIDE_BY_SIDE(BM_FibRegisterWithArguments);
SIDE_BY_SIDE(BM_TimelineVariableSum);
SIDE_BY_SIDE(BM_MemberIncrement);
SIDE_BY_SIDE(BM_StringAppend);
SIDE_BY_SIDE(BM_RootAndThisReads);

}  // namespace
}  // namespace vxm
