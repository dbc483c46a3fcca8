// Call-heavy random programs for the differential test and its fuzz target:
// recursion (also to and past the recursion limit), nested and mutual calls,
// functions with and without an activation under every flag combination,
// parameters in registers and by name, calls by name, as methods, through
// registers, call/apply, arguments.callee and construction (with super),
// closures called after their maker's context served other calls, with and
// try/catch/finally inside callees, throws across calls, returns from inside
// try/finally, natives that call script (sort comparers, watchers, getters
// and setters, valueOf, __resolve), functions of a movie of another version
// on level 1 calling back and forth, a clip removed or renamed while its
// functions run, and endless loops below calls that stop at the time limit.
//
// Every call that can recurse passes a counter n that falls by one; every
// other call passes 0 and calls nothing, so a program ends (or stops at the
// recursion limit or the time limit, the same way on every road).
#pragma once

#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "core/bytecode/action_codes.h"
#include "core/bytecode/action_format.h"
#include "core/base/cstring_utils.h"
#include "player/interpreter/action_interpreter.h"
#include "player/interpreter/interpreter_state.h"
#include "core/memory/mem_alloc.h"
#include "core/base/random.h"
#include "player/security/movie_security.h"
#include "player/security/security_registry.h"
#include "player/timeline/action_queue.h"
#include "player/player.h"
#include "player/movie/sprite.h"
#include "tests/player/interpreter/differential_runner.h"
#include "tools/lib/action_assembler.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/movie_builder.h"

namespace vxm::test {

// A program for level 0 and, maybe, one for the movie of another version
// on level 1 (it runs first: it defines the functions level 0 calls).
struct CallScenario {
  tools::Bytes level0;
  int version0 = 10;
  tools::Bytes level0Later;  // empty: none; else run in a second run (as a later frame's code)
  tools::Bytes level1;       // empty: no movie on level 1
  int version1 = 0;
  bool otherDomain = false;  // level 1's movie comes from another domain
  std::string listing;
};

// The variables of level 1 (when it has a movie), for the account.
inline std::string DescribeLevelOne(Player& player) {
  Sprite* one = player.FindLevel(1);
  if (one == nullptr || one->scriptObject == nullptr) return "";
  return "\nlevel 1: " + DescribeEntries(player, one->scriptObject, 1, "; ");
}

// Gives a level the movie's URL and version and binds its security context.
inline void BindLevel(Player& player, Sprite* level, const char* url, int version) {
  MemFree(level->url);
  level->url = StrDup(url);
  level->version = version;
  BindMovieSecurity(player, level, kLocalFileAccess);
  if (level->scriptObject != nullptr) level->scriptObject->SetSecurityContext(&level->security);
}

// Runs a scenario in a fresh player (fast paths on or off): level 0 plays an
// empty movie of version0 from one site, level 1 (when it has a program) one
// of version1 from the same site or another; level 1's block is queued
// first, then level 0's. The account as DescribeRun, with level 1's
// variables.
inline std::string RunScenario(const CallScenario& scenario, bool fastPathsOff) {
  PlayerGlobals globals;
  DifferentialPlayer* player = NewDifferentialPlayer(globals, fastPathsOff);
  if (player == nullptr) return "<no player>";
  auto movieOf = [](int version, bool subroutine) {
    tools::MovieBuilder movie(version);
    movie.tags().FrameEnd();
    if (subroutine) {
      // Frame 2, "sub": actions that the programs run as a subroutine
      // (OpRunFrame): trace("sub " + f0(0)); function fsub(n) { trace("fsub" + n);
      // if (n > 0) fsub(n - 1) }; fsub(2) -- a function whose code stays in
      // the movie's data.
      using tools::PushItem;
      tools::ActionAssembler sub;
      sub.Push({PushItem::String("sub "), PushItem::Integer(0), PushItem::Integer(1), PushItem::String("f0")});
      sub.Op(kOpCallNamed).Op(kOpAdd).Op(kOpTrace);
      sub.BeginFunction("fsub", {"n"});
      sub.Push({PushItem::String("fsub"), PushItem::String("n")}).Op(kOpReadVariable).Op(kOpAdd).Op(kOpTrace);
      tools::ActionAssembler::Label done = sub.NewLabel();
      sub.Push({PushItem::Integer(0), PushItem::String("n")}).Op(kOpReadVariable).Op(kOpLess).Op(kOpLogicalNot);
      sub.JumpIf(done);
      sub.Push({PushItem::String("n")}).Op(kOpReadVariable).Op(kOpDecrement);
      sub.Push({PushItem::Integer(1), PushItem::String("fsub")}).Op(kOpCallNamed).Op(kOpDrop);
      sub.Place(done);
      sub.EndFunction();
      sub.Push({PushItem::Integer(2), PushItem::Integer(1), PushItem::String("fsub")}).Op(kOpCallNamed).Op(kOpDrop);
      sub.End();
      movie.tags().Tag(tools::EncodeFrameLabel("sub")).Tag(tools::EncodeFrameActions(sub.Finish())).FrameEnd();
    }
    return movie.Build();
  };
  tools::Bytes zero = movieOf(scenario.version0, true);
  Sprite* root = player->levelZero();
  if (!player->PlayRootMovieBytes(zero.data(), zero.size())) {
    delete player;
    return "<no movie>";
  }
  BindLevel(*player, root, "http://a.example/zero.vxm", scenario.version0);
  Sprite* one = nullptr;
  if (!scenario.level1.empty()) {
    tools::Bytes bytes = movieOf(scenario.version1, false);
    one = player->GetOrCreateLevel(1, true, false);
    if (one == nullptr || !one->PushMovieBytes(bytes.data(), bytes.size())) {
      delete player;
      return "<no level 1>";
    }
    BindLevel(*player, one, scenario.otherDomain ? "http://b.example/one.vxm" : "http://a.example/one.vxm",
              scenario.version1);
    one->GotoFrame(0, false);  // on the stage, as a loaded level is
  }
  player->currentContext = &root->security;
  // Exact-size copies, so that a read past a block shows under ASan.
  auto copy = [](const tools::Bytes& block) {
    auto* exact = static_cast<uint8_t*>(MemAlloc(block.size()));
    std::memcpy(exact, block.data(), block.size());
    return exact;
  };
  ActionQueue* frame = player->displayList().queues[kQueueFrame];
  uint8_t* blockOne = one != nullptr ? copy(scenario.level1) : nullptr;
  if (one != nullptr) {
    frame->Add(player, blockOne, 0, one, -1, &one->security, static_cast<int32_t>(scenario.level1.size()));
  }
  uint8_t* blockZero = copy(scenario.level0);
  frame->Add(player, blockZero, 0, root, -1, &root->security, static_cast<int32_t>(scenario.level0.size()));
  ActionInterpreter::DoActions(*player, true);
  uint8_t* blockLater = nullptr;
  if (!scenario.level0Later.empty()) {
    // A later frame: what the first run removed is gone; an abort is over.
    player->abortFlag = false;
    for (int q = 0; q < kQueueCount; ++q) {
      player->displayList().queues[q]->Clear();
      player->displayList().queues[q]->SetClosed(false);
    }
    player->trace += "-- later run\n";
    blockLater = copy(scenario.level0Later);
    frame->Add(player, blockLater, 0, root, -1, &root->security, static_cast<int32_t>(scenario.level0Later.size()));
    ActionInterpreter::DoActions(*player, true);
  }
  std::string out = DescribeRun(*player, player->trace) + DescribeLevelOne(*player);
  player->abortFlag = false;
  delete player;
  MemFree(blockZero);
  if (blockLater != nullptr) MemFree(blockLater);
  if (blockOne != nullptr) MemFree(blockOne);
  return out;
}

// Writes the block of one level of a call scenario.
class CallProgram : public ProgramWriter {
 public:
  // level 0 defines f0.., helpers h0.. and the statements that run; level 1
  // defines g0.. that call back into level 0. peerFunctions: how many
  // functions the other level defines (0: no other level).
  CallProgram(ProgramRandom rng, int version, int level, int peerFunctions, int ownFunctions)
      : ProgramWriter(rng, version), level_(level), peer_(peerFunctions), functionCount_(ownFunctions) {}

  tools::Bytes Build() {
    const bool zero = level_ == 0;
    if (rng_.OneIn(3)) {
      a_.ConstantPool({"n", "o", "f0", "trace", "m0", "prototype"});
      Note("pool n o f0 trace m0 prototype");
    }
    if (zero) {
      Push({S("o"), S("m0"), I(1), I(1)}, "'o' 'm0' 1 1");
      Code(kOpMakeObject, "MakeObject");
      Code(kOpWriteVariable, "WriteVariable");
      Push({S("spins"), I(0)}, "'spins' 0");
      Code(kOpWriteVariable, "WriteVariable");
      // Elements of at most 0: a recursive function as the comparer recurses no further.
      Push({S("arr"), S("b"), I(-1), I(0), I(-2), I(4)}, "'arr' 'b' -1 0 -2 4");
      Code(kOpMakeArray, "MakeArray");
      Code(kOpWriteVariable, "WriteVariable");
      for (const char* name : {"vo", "ro", "bo"}) {
        Push({S(name), I(0)}, std::string("'") + name + "' 0");
        Code(kOpMakeObject, "MakeObject");
        Code(kOpWriteVariable, "WriteVariable");
      }
      if (version_ >= 6 && rng_.OneIn(2)) MakeClip();
      if (version_ >= 6 && rng_.OneIn(8)) BindField();
    } else {
      Push({S("lv"), S("one")}, "'lv' 'one'");
      Code(kOpWriteVariable, "WriteVariable");
    }
    if (peer_ > 0 && version_ >= 6 && rng_.OneIn(2)) {
      // System.security.allowDomain(the other level's site): script of the
      // other movie may reach this one (when it comes from another domain,
      // the two directions then differ).
      const char* site = level_ == 0 ? "b.example" : "a.example";
      Push({S(site)}, std::string("'") + site + "'");
      PushCount(1);
      ReadName("System");
      ReadMember("security");
      Push({S("allowDomain")}, "'allowDomain'");
      Code(kOpCallMember, "CallMember");
      Code(kOpDrop, "Drop");
    }
    // The helpers (non-recursive) first, then the recursive functions.
    if (zero) {
      for (int h = 0; h < 3; ++h) DefineFunction(Kind::kHelper, h);
    }
    for (int f = 0; f < functionCount_; ++f) DefineFunction(Kind::kRecursive, f);
    if (zero && rng_.OneIn(2)) DefineFunction(Kind::kMaker, 0);
    if (zero && clip_) DefineDoomed();
    if (zero && version_ >= 7 && rng_.OneIn(2)) DefineFib();
    if (zero && version_ >= 5 && rng_.OneIn(5)) DefineSpin();
    if (!zero) {
      a_.End();
      return a_.Finish();
    }
    Links();
    int statements = 3 + static_cast<int>(rng_.Below(8));
    for (int i = 0; i < statements; ++i) TopStatement();
    return Finale();
  }

  // The block of a later run on level 0: more statements on what the first
  // block made (whose removed clips are gone by then).
  tools::Bytes BuildLater() {
    a_ = tools::ActionAssembler();
    Note("-- later run");
    int statements = 1 + static_cast<int>(rng_.Below(6));
    for (int i = 0; i < statements; ++i) TopStatement();
    return Finale();
  }

 private:
  // The end of a level-0 block: maybe a call into an endless loop or past
  // the recursion limit, then the frame registers for the account.
  tools::Bytes Finale() {
    if (spin_ && rng_.OneIn(2)) {
      // An endless loop some calls down: the time limit stops it.
      TopCall(Callee::kSpin, static_cast<int32_t>(rng_.Below(4)) * 3);
    } else if (rng_.OneIn(4)) {
      static const int32_t kDeep[] = {100, 200, 249, 250, 251, 252, 253, 254, 255, 256, 257, 258, 300};
      TopCall(Callee::kRecursive, kDeep[rng_.Below(std::size(kDeep))]);
    }
    Push({R(0), R(1), R(2), R(3)}, "r0 r1 r2 r3");
    a_.End();
    return a_.Finish();
  }

  enum class Kind { kRecursive, kHelper, kMaker, kSpin, kClosure };
  enum class Callee { kRecursive, kSpin };

  // What a function's body knows of its own shape.
  struct Shape {
    Kind kind = Kind::kRecursive;
    std::string name;
    bool extended = false;
    bool lean = false;  // no activation: nothing may go on one
    uint16_t flags = 0;
    uint8_t registerCount = 0;
    // Registers of the preloads and parameters (0: none / by name).
    uint8_t thisReg = 0, argumentsReg = 0, superReg = 0, rootReg = 0, parentReg = 0, globalReg = 0;
    uint8_t nReg = 0, bReg = 0;
    uint8_t firstLocal = 0;  // registers from here to the count are free
  };

  std::string Own(int i) const { return std::string(level_ == 0 ? "f" : "g") + std::to_string(i); }
  std::string Peer(int i) const { return std::string(level_ == 0 ? "g" : "f") + std::to_string(i); }
  const char* PeerLevel() const { return level_ == 0 ? "_level1" : "_level0"; }

  void ReadName(const std::string& name) {
    Push({S(name)}, "'" + name + "'");
    Code(kOpReadVariable, "ReadVariable");
  }
  void ReadMember(const std::string& member) {
    Push({S(member)}, "'" + member + "'");
    Code(kOpReadMember, "ReadMember");
  }
  // The jump at the end of a try body over its catch body, as compiled code
  // has it (a try body that ends falls into the bytes that follow it);
  // left out now and then. -1: none.
  Label SkipCatch() {
    if (rng_.OneIn(4)) return -1;
    Label over = a_.NewLabel();
    a_.Jump(over);
    Note("Jump " + LabelName(over));
    return over;
  }
  void PlaceSkip(Label over) {
    if (over < 0) return;
    a_.Place(over);
    Note(LabelName(over) + ":");
  }
  // trace("|" + value): an undefined value shows too (as "" or "undefined").
  void TraceValue() {
    Push({S("|")}, "'|'");
    Code(kOpSwapTop, "SwapTop");
    Code(kOpAdd, "Add");
    Code(kOpTrace, "Trace");
  }

  // Pushes this function's counter n (by register or by name, sometimes in
  // the other case: found only by the movies that ignore case).
  void PushN() {
    if (shape_ != nullptr && shape_->nReg != 0) {
      Push({R(shape_->nReg)}, "r" + std::to_string(shape_->nReg) + " (n)");
      return;
    }
    ReadName(rng_.OneIn(version_ < 7 ? 6 : 24) ? "N" : "n");
  }
  void PushSecond() {
    if (shape_ != nullptr && shape_->bReg != 0) {
      Push({R(shape_->bReg)}, "r" + std::to_string(shape_->bReg) + " (b)");
    } else {
      ReadName("b");
    }
  }
  // this, arguments, super, _root, _parent, _global: from the register they
  // were preloaded into, else by name.
  void PushSpecial(uint8_t reg, const char* name) {
    if (reg != 0 && !rng_.OneIn(4)) {
      Push({R(reg)}, "r" + std::to_string(reg) + " (" + name + ")");
    } else {
      ReadName(name);
    }
  }
  void PushThis() { PushSpecial(shape_ != nullptr ? shape_->thisReg : 0, "this"); }
  void PushArguments() { PushSpecial(shape_ != nullptr ? shape_->argumentsReg : 0, "arguments"); }

  // A plain argument value.
  void PushPlainValue() {
    if (bound_ && rng_.OneIn(4)) {
      ReadName(level_ == 0 ? "v1" : "_level0.v1");  // the bound variable's cell
      return;
    }
    switch (rng_.Below(10)) {
      case 0: Push({S("s")}, "'s'"); break;
      case 1: Push({tools::PushItem::Undefined()}, "undef"); break;
      case 2: Push({tools::PushItem::Double(2.5)}, "d2.5"); break;
      case 3: ReadName("o"); break;
      case 4: Push({tools::PushItem::Null()}, "null"); break;
      case 5: Push({tools::PushItem::Boolean(true)}, "true"); break;
      default: {
        auto n = static_cast<int32_t>(rng_.Below(9)) - 2;
        Push({I(n)}, std::to_string(n));
      }
    }
  }
  // An argument for fib of a kind other than a small integer.
  void PushFibArgument() {
    static const double kDoubles[] = {2.5, 6.5, -0.0, -3.5, 1e-320, 4.75};
    switch (rng_.Below(7)) {
      case 6: ReadName("fv"); break;
      case 0: {
        double d = kDoubles[rng_.Below(std::size(kDoubles))];
        Push({tools::PushItem::Double(d)}, "d" + std::to_string(d));
        break;
      }
      case 1: Push({tools::PushItem::Double(std::numeric_limits<double>::quiet_NaN())}, "NaN"); break;
      case 2: {
        static const char* const kTexts[] = {"7", " 5 ", "0x4", "3.5", "abc", ""};
        const char* t = kTexts[rng_.Below(std::size(kTexts))];
        Push({S(t)}, std::string("'") + t + "'");
        break;
      }
      case 3:
        if (bound_) {
          ReadName(level_ == 0 ? "v1" : "_level0.v1");  // the bound variable's cell
          break;
        }
        [[fallthrough]];
      case 4: ReadName(rng_.OneIn(3) ? "vo" : "fv"); break;
      case 5: {
        static const int32_t kWide[] = {kMinInlineInt, -1, 13, 14};
        int32_t n = kWide[rng_.Below(std::size(kWide))];
        Push({I(n)}, std::to_string(n));
      }
    }
  }

  // A value read inside a body (no calls).
  void PushBodyValue() {
    if (shape_ == nullptr) return PushPlainValue();
    switch (rng_.Below(9)) {
      case 0: PushN(); break;
      case 1: PushSecond(); break;
      case 2:
        PushArguments();
        ReadMember("length");
        break;
      case 3:
        PushThis();
        ReadMember("p");
        break;
      case 4:
        if (shape_->firstLocal != 0 && shape_->firstLocal < shape_->registerCount) {
          Push({R(shape_->firstLocal)}, "r" + std::to_string(shape_->firstLocal) + " (local)");
        } else {
          ReadName("lk");
        }
        break;
      case 5:
        ReadName("o");
        ReadMember("m" + std::to_string(rng_.Below(3)));
        break;
      default: PushPlainValue();
    }
  }
  void PushExpression() {
    PushBodyValue();
    if (rng_.OneIn(2)) {
      PushBodyValue();
      static const Op2 kOps[] = {{kOpAdd, "Add"}, {kOpNumSubtract, "NumSubtract"}, {kOpTextConcat, "TextConcat"},
                                 {kOpEquals, "Equals"}};
      const Op2& op = kOps[rng_.Below(version_ >= 5 ? 4 : 2)];
      Code(op.code, op.name);
    }
  }
  struct Op2 {
    uint8_t code;
    const char* name;
  };

  // Where a call's result goes.
  enum class Sink { kDrop, kTrace, kVariable, kRegister, kLocal, kTypeTrace };
  Sink PickSink() {
    switch (rng_.Below(8)) {
      case 0: return Sink::kDrop;
      case 1: return Sink::kVariable;
      case 2: return Sink::kRegister;
      case 3: return shape_ != nullptr && !shape_->lean ? Sink::kLocal : Sink::kTrace;
      case 4: return Sink::kTypeTrace;
      default: return Sink::kTrace;
    }
  }
  void BeforeSink(Sink sink, std::string* name) {
    if (sink == Sink::kVariable) {
      *name = "v" + std::to_string(rng_.Below(4));
      Push({S(*name)}, "'" + *name + "'");
    } else if (sink == Sink::kLocal) {
      *name = "lk";
      Push({S(*name)}, "'lk'");
    }
  }
  void AfterSink(Sink sink) {
    switch (sink) {
      case Sink::kDrop: Code(kOpDrop, "Drop"); break;
      case Sink::kTrace: TraceValue(); break;
      case Sink::kTypeTrace:
        Code(kOpTypeName, "TypeName");
        TraceValue();
        break;
      case Sink::kVariable: Code(kOpWriteVariable, "WriteVariable"); break;
      case Sink::kLocal: Code(kOpDeclareLocalValue, "DeclareLocalValue"); break;
      case Sink::kRegister: {
        uint8_t r = LocalRegister();
        a_.CopyToRegister(r);
        Note("CopyToRegister r" + std::to_string(r));
        Code(kOpDrop, "Drop");
        break;
      }
    }
  }
  // A register to keep something in: a free one of the function, else a
  // frame register (or any, past the file, now and then).
  uint8_t LocalRegister() {
    if (shape_ != nullptr && shape_->registerCount > 0) {
      if (shape_->firstLocal != 0 && shape_->firstLocal < shape_->registerCount && !rng_.OneIn(4)) {
        return static_cast<uint8_t>(shape_->firstLocal + rng_.Below(shape_->registerCount - shape_->firstLocal));
      }
      return static_cast<uint8_t>(rng_.Below(shape_->registerCount + 1u));
    }
    return static_cast<uint8_t>(rng_.Below(4));
  }

  // Pushes the arguments of a call (the first one last) and their count:
  // the counter (pushed by pushFirst) and 0-2 plain values.
  template <typename First>
  int PushCallArguments(First pushFirst) {
    int extra = static_cast<int>(rng_.Below(3));
    for (int i = 0; i < extra; ++i) PushBodyValue();
    pushFirst();
    return extra + 1;
  }
  void PushCount(int argc) { Push({I(argc)}, std::to_string(argc)); }

  // How a call reaches its function.
  enum class Form { kNamed, kMethod, kLevel, kCall, kApply, kCallee, kRegister, kConstruct, kWith };
  Form PickForm(bool self) {
    for (;;) {
      auto form = static_cast<Form>(rng_.Below(9));
      if (form == Form::kCallee && (!self || shape_ == nullptr)) continue;
      if ((form == Form::kCall || form == Form::kApply) && version_ < 6) continue;
      if (form == Form::kWith && (shape_ == nullptr || shape_->lean)) continue;
      if (form == Form::kMethod && level_ != 0) continue;  // o lives on level 0
      if (form == Form::kApply && rng_.OneIn(2)) form = Form::kNamed;  // apply builds arrays: rarer
      return form;
    }
  }

  // A call of function `name` (a level-0 function also known as o.m<name>),
  // with a first argument from pushFirst; the result stays on the stack.
  template <typename First>
  void EmitCall(const std::string& name, Form form, First pushFirst) {
    switch (form) {
      case Form::kNamed:
      case Form::kConstruct: {
        int argc = PushCallArguments(pushFirst);
        if (rng_.OneIn(10)) {
          // The count as another kind of value: a double, a string, one too
          // many (a value of the caller's stack goes too), a negative one.
          switch (rng_.Below(4)) {
            case 0: Push({tools::PushItem::Double(argc)}, "d" + std::to_string(argc)); break;
            case 1: Push({S(std::to_string(argc))}, "'" + std::to_string(argc) + "'"); break;
            case 2: PushCount(argc + 1); break;
            default: PushCount(-1); break;
          }
        } else {
          PushCount(argc);
        }
        if (rng_.OneIn(10) && name.size() >= 2) {
          // The name made at run time (a string, not an interned name).
          Push({S(name.substr(0, 1)), S(name.substr(1))}, "'" + name.substr(0, 1) + "' '" + name.substr(1) + "'");
          Code(kOpTextConcat, "TextConcat");
        } else {
          Push({S(name)}, "'" + name + "'");
        }
        if (form == Form::kConstruct) {
          Code(kOpConstructNamed, "ConstructNamed");
        } else {
          Code(kOpCallNamed, "CallNamed");
        }
        break;
      }
      case Form::kMethod: {
        int argc = PushCallArguments(pushFirst);
        PushCount(argc);
        ReadName("o");
        Push({S("m" + name)}, "'m" + name + "'");
        Code(rng_.OneIn(6) ? kOpConstructMember : kOpCallMember, "CallMember/ConstructMember");
        break;
      }
      case Form::kLevel: {
        // Through the level that holds it: _level0.f1(), _level1.g0().
        int argc = PushCallArguments(pushFirst);
        PushCount(argc);
        ReadName(name[0] == 'f' ? "_level0" : "_level1");
        Push({S(name)}, "'" + name + "'");
        Code(kOpCallMember, "CallMember");
        break;
      }
      case Form::kCall: {
        int argc = PushCallArguments(pushFirst);
        if (rng_.OneIn(2)) {
          PushThis();
        } else {
          ReadName("o");
        }
        PushCount(argc + 1);
        ReadName(name);
        Push({S("call")}, "'call'");
        Code(kOpCallMember, "CallMember");
        break;
      }
      case Form::kApply: {
        int argc = PushCallArguments(pushFirst);
        PushCount(argc);
        Code(kOpMakeArray, "MakeArray");
        Push({tools::PushItem::Null()}, "null");
        PushCount(2);
        ReadName(name);
        Push({S("apply")}, "'apply'");
        Code(kOpCallMember, "CallMember");
        break;
      }
      case Form::kCallee: {
        int argc = PushCallArguments(pushFirst);
        PushCount(argc);
        PushArguments();
        Push({S("callee")}, "'callee'");
        Code(kOpCallMember, "CallMember");
        break;
      }
      case Form::kRegister: {
        // The function value itself, called with an undefined method name.
        int argc = PushCallArguments(pushFirst);
        PushCount(argc);
        ReadName(name);
        Push({tools::PushItem::Undefined()}, "undef");
        Code(kOpCallMember, "CallMember");
        break;
      }
      case Form::kWith: {
        // with (o) { m<name>(...) }: found on o, called on it.
        ReadName("o");
        a_.BeginWith();
        Note("with o");
        ++indent_;
        int argc = PushCallArguments(pushFirst);
        PushCount(argc);
        Push({S("m" + name)}, "'m" + name + "'");
        Code(kOpCallNamed, "CallNamed");
        --indent_;
        a_.EndWith();
        Note("end with");
        break;
      }
    }
  }

  // The name of a recursive function: of this level or, now and then, of
  // the other one.
  std::string PickRecursive(bool* ownLevel) {
    *ownLevel = true;
    if (peer_ > 0 && rng_.OneIn(3)) {
      *ownLevel = false;
      return Peer(static_cast<int>(rng_.Below(static_cast<uint32_t>(peer_))));
    }
    if (functionCount_ == 0) return "f0";
    return Own(static_cast<int>(rng_.Below(static_cast<uint32_t>(functionCount_))));
  }

  // The recursive call of a body: n - 1 to a recursive function.
  void ChainCall() {
    bool own = true;
    std::string name = PickRecursive(&own);
    bool self = own && shape_ != nullptr && name == shape_->name;
    Form form = own ? PickForm(self) : Form::kLevel;
    Sink sink = PickSink();
    std::string sinkName;
    BeforeSink(sink, &sinkName);
    auto first = [&] {
      PushN();
      Code(kOpDecrement, "Decrement");
    };
    bool guarded = version_ >= 7 && shape_ != nullptr && !shape_->lean && rng_.OneIn(3);
    if (guarded) {
      // try { <call> } catch (e) { trace(e); <a value> } — the sink still
      // gets one value.
      bool hasFinally = rng_.OneIn(2);
      a_.BeginTry(true, hasFinally, "e");
      Note(std::string("try (catch e") + (hasFinally ? ", finally)" : ")"));
      ++indent_;
      EmitCall(name, form, first);
      Label over = SkipCatch();
      --indent_;
      a_.Catch();
      Note("catch");
      ++indent_;
      ReadName("e");
      TraceValue();
      Push({S("caught")}, "'caught'");
      --indent_;
      if (hasFinally) {
        a_.Finally();
        Note("finally");
        PlaceSkip(over);
        Push({S("fin " + shape_->name)}, "'fin " + shape_->name + "'");
        Code(kOpTrace, "Trace");
      }
      a_.EndTry();
      Note("end try");
      if (!hasFinally) PlaceSkip(over);
    } else {
      EmitCall(name, form, first);
    }
    AfterSink(sink);
  }

  // A call that cannot recurse: 0 to a recursive function, or a helper.
  void SideCall() {
    bool own = true;
    std::string name = rng_.OneIn(3) && level_ == 0 ? "h" + std::to_string(rng_.Below(3)) : PickRecursive(&own);
    if (doomed_ && rng_.OneIn(4)) name = "doomed";
    Form form = own ? PickForm(false) : Form::kLevel;
    if ((form == Form::kMethod || form == Form::kWith) && name[0] != 'f') form = Form::kNamed;
    Sink sink = PickSink();
    std::string sinkName;
    BeforeSink(sink, &sinkName);
    EmitCall(name, form, [&] { Push({I(0)}, "0"); });
    AfterSink(sink);
  }

  // Natives that call script back.
  void NativeCallback() {
    std::string callback = level_ == 0 && rng_.OneIn(2) ? "h" + std::to_string(rng_.Below(3)) : Own(0);
    if (level_ != 0) callback = "_level0.h" + std::to_string(rng_.Below(3));
    std::string objectPath = level_ == 0 ? "o" : "_level0.o";
    switch (rng_.Below(6)) {
      case 5:
        if (level_ == 0) {
          // XsBroadcaster.initialize(bo); bo.addListener(o); trace(bo.broadcastMessage("mf<i>", 0))
          ReadName("bo");
          PushCount(1);
          ReadName("XsBroadcaster");
          Push({S("initialize")}, "'initialize'");
          Code(kOpCallMember, "CallMember");
          Code(kOpDrop, "Drop");
          ReadName("o");
          PushCount(1);
          ReadName("bo");
          Push({S("addListener")}, "'addListener'");
          Code(kOpCallMember, "CallMember");
          Code(kOpDrop, "Drop");
          std::string method = "mf" + std::to_string(rng_.Below(static_cast<uint32_t>(functionCount_ + 1)));
          Push({I(0), S(method)}, "0 '" + method + "'");
          PushCount(2);
          ReadName("bo");
          Push({S("broadcastMessage")}, "'broadcastMessage'");
          Code(kOpCallMember, "CallMember");
          TraceValue();
          break;
        }
        [[fallthrough]];
      case 0: {
        // arr.sort(callback); trace(arr)
        ReadName(callback);
        PushCount(1);
        ReadName(level_ == 0 ? "arr" : "_level0.arr");
        Push({S("sort")}, "'sort'");
        Code(kOpCallMember, "CallMember");
        Code(kOpDrop, "Drop");
        ReadName(level_ == 0 ? "arr" : "_level0.arr");
        TraceValue();
        break;
      }
      case 1: {
        // o.watch("w", callback); o.w = value; trace(o.w)
        ReadName(callback);
        Push({S("w")}, "'w'");
        PushCount(2);
        ReadName(objectPath);
        Push({S("watch")}, "'watch'");
        Code(kOpCallMember, "CallMember");
        Code(kOpDrop, "Drop");
        ReadName(objectPath);
        Push({S("w")}, "'w'");
        PushBodyValue();
        Code(kOpWriteMember, "WriteMember");
        ReadName(objectPath);
        ReadMember("w");
        TraceValue();
        break;
      }
      case 2: {
        // o.addProperty("gp", getter, setter); o.gp = value; trace(o.gp)
        ReadName(level_ == 0 ? "h" + std::to_string(rng_.Below(3)) : "_level0.h1");
        ReadName(callback);
        Push({S("gp")}, "'gp'");
        PushCount(3);
        ReadName(objectPath);
        Push({S("addProperty")}, "'addProperty'");
        Code(kOpCallMember, "CallMember");
        Code(kOpDrop, "Drop");
        ReadName(objectPath);
        Push({S("gp")}, "'gp'");
        PushBodyValue();
        Code(kOpWriteMember, "WriteMember");
        ReadName(objectPath);
        ReadMember("gp");
        TraceValue();
        break;
      }
      case 3: {
        // vo.valueOf = callback; trace(vo + 1)
        std::string vo = level_ == 0 ? "vo" : "_level0.vo";
        ReadName(vo);
        Push({S(rng_.OneIn(2) ? "valueOf" : "toString")}, "'valueOf/toString'");
        ReadName(callback);
        Code(kOpWriteMember, "WriteMember");
        ReadName(vo);
        Push({I(1)}, "1");
        Code(kOpAdd, "Add");
        Code(kOpTrace, "Trace");
        break;
      }
      default: {
        // ro.__resolve = callback; trace(ro.zz)
        std::string ro = level_ == 0 ? "ro" : "_level0.ro";
        ReadName(ro);
        Push({S("__resolve")}, "'__resolve'");
        ReadName(callback);
        Code(kOpWriteMember, "WriteMember");
        ReadName(ro);
        ReadMember("zz");
        TraceValue();
        break;
      }
    }
  }

  // _root.createTextField("t", 5, 0, 0, 100, 20); t.variable = "v1"; v1 = 7:
  // reads of v1 give its bound cell, which calls then pass as arguments.
  void BindField() {
    Push({I(20), I(100), I(0), I(0), I(5), S("t"), I(6), S("_root")}, "20 100 0 0 5 't' 6 '_root'");
    Code(kOpReadVariable, "ReadVariable");
    Push({S("createTextField")}, "'createTextField'");
    Code(kOpCallMember, "CallMember");
    Code(kOpDrop, "Drop");
    ReadName("t");
    Push({S("variable"), S("v1")}, "'variable' 'v1'");
    Code(kOpWriteMember, "WriteMember");
    Push({S("v1"), I(7)}, "'v1' 7");
    Code(kOpWriteVariable, "WriteVariable");
    bound_ = true;
  }

  // _root.createEmptyMovieClip("c", 1), or its removal / renaming.
  void MakeClip() {
    clip_ = true;
    Push({I(1), S("c"), I(2)}, "1 'c' 2");
    ReadName("_level0");
    Push({S("createEmptyMovieClip")}, "'createEmptyMovieClip'");
    Code(kOpCallMember, "CallMember");
    Code(kOpDrop, "Drop");
  }
  // trace("@" + getProperty("", _target)): the clip the running code is for.
  void TraceTarget() {
    Push({S("@"), S(""), I(11)}, "'@' '' 11 (_target)");
    Code(kOpReadClipProperty, "ReadClipProperty");
    Code(kOpAdd, "Add");
    Code(kOpTrace, "Trace");
  }
  void ClipChange() {
    ClipChangeOnly();
    // What the running body is for now (its clip may be gone).
    if (rng_.OneIn(2)) TraceTarget();
  }
  void ClipChangeOnly() {
    switch (rng_.Below(5)) {
      case 0:
        Push({S("_level0.c")}, "'_level0.c'");
        Code(kOpRemoveClip, "RemoveClip");
        break;
      case 1:
        PushCount(0);
        ReadName("_level0.c");
        Push({S("removeMovieClip")}, "'removeMovieClip'");
        Code(kOpCallMember, "CallMember");
        Code(kOpDrop, "Drop");
        break;
      case 2:
        // Renamed, and maybe back.
        ReadName("_level0.c");
        Push({S("_name"), S("d")}, "'_name' 'd'");
        Code(kOpWriteMember, "WriteMember");
        if (rng_.OneIn(2)) {
          ReadName("_level0.d");
          Push({S("_name"), S("c")}, "'_name' 'c'");
          Code(kOpWriteMember, "WriteMember");
        }
        break;
      case 3:
        MakeClip();
        break;
      default:
        ReadName("_level0.c");
        ReadMember("_name");
        TraceValue();
        break;
    }
  }

  // Reads that show where a body runs: its clip, this, _root, _parent,
  // _global, undefined (as "" or "undefined").
  void WhereAmI() {
    switch (rng_.Below(8)) {
      case 7:
        // o.toLocaleString(): a method of the library's own script.
        PushCount(0);
        ReadName(level_ == 0 ? "o" : "_level0.o");
        Push({S("toLocaleString")}, "'toLocaleString'");
        Code(kOpCallMember, "CallMember");
        break;
      case 0:
        ReadName("_name");
        break;
      case 1:
        PushThis();
        Code(kOpTypeName, "TypeName");
        break;
      case 2:
        PushSpecial(shape_ != nullptr ? shape_->rootReg : 0, "_root");
        ReadMember("_name");
        break;
      case 3:
        PushSpecial(shape_ != nullptr ? shape_->parentReg : 0, "_parent");
        Code(kOpTypeName, "TypeName");
        break;
      case 4:
        PushSpecial(shape_ != nullptr ? shape_->globalReg : 0, "_global");
        ReadMember("gv");
        break;
      case 5:
        PushSpecial(shape_ != nullptr ? shape_->superReg : 0, "super");
        Code(kOpTypeName, "TypeName");
        break;
      default:
        ReadName("lv");  // level 1's variable: undefined on level 0
        break;
    }
    TraceValue();
  }

  // A statement of a body that calls nothing.
  void QuietStatement() {
    bool lean = shape_ != nullptr && shape_->lean;
    switch (rng_.Below(8)) {
      case 0:
        PushExpression();
        TraceValue();
        break;
      case 1:
        if (lean) {
          PushExpression();
          AfterSink(Sink::kRegister);
        } else {
          Push({S("lk")}, "'lk'");
          PushExpression();
          Code(kOpDeclareLocalValue, "DeclareLocalValue");
        }
        break;
      case 2:
        // this.p = value
        PushThis();
        Push({S("p")}, "'p'");
        PushExpression();
        Code(kOpWriteMember, "WriteMember");
        break;
      case 3:
        if (!lean && version_ >= 5) {
          ReadName("o");
          a_.BeginWith();
          Note("with o");
          ++indent_;
          ReadName("m" + std::to_string(rng_.Below(3)));
          TraceValue();
          Push({S("m1")}, "'m1'");
          PushExpression();
          Code(kOpWriteVariable, "WriteVariable");
          --indent_;
          a_.EndWith();
          Note("end with");
        } else {
          WhereAmI();
        }
        break;
      case 4: {
        std::string name = "v" + std::to_string(rng_.Below(4));
        Push({S(name)}, "'" + name + "'");
        PushExpression();
        Code(kOpWriteVariable, "WriteVariable");
        break;
      }
      case 5:
        // arguments[1]
        PushArguments();
        Push({I(1)}, "1");
        Code(kOpReadMember, "ReadMember");
        TraceValue();
        break;
      default:
        WhereAmI();
        break;
    }
  }

  // tellTarget (path) { calls and reads } : the calls are made for that
  // target (the clip a callee of an old movie runs for, what getProperty("")
  // reads).
  void TellTarget() {
    static const char* const kPaths[] = {"c", "_level0", "_level1", "/", "nowhere", "_level0.c"};
    const char* path = kPaths[rng_.Below(std::size(kPaths))];
    a_.SetTarget(path);
    Note(std::string("SetTarget '") + path + "'");
    ++indent_;
    int n = 1 + static_cast<int>(rng_.Below(2));
    for (int i = 0; i < n; ++i) {
      switch (rng_.Below(3)) {
        case 0:
          SideCall();
          break;
        case 1:
          TraceTarget();
          break;
        default:
          if (shape_ == nullptr) {
            TopCall(Callee::kRecursive, static_cast<int32_t>(rng_.Below(3)));
          } else {
            WhereAmI();
          }
          break;
      }
    }
    --indent_;
    a_.SetTarget("");
    Note("SetTarget ''");
  }

  // call(frame): a frame's actions run as a subroutine in a context of
  // their own (level 0's frame "sub" calls f0; other frames have none).
  void RunFrame() {
    static const char* const kFrames[] = {"sub", "2", "_level0:sub", "_level0:1", "c:1", "nowhere:2", "_level1:1"};
    const char* frame = kFrames[rng_.Below(std::size(kFrames))];
    Push({S(frame)}, std::string("'") + frame + "'");
    a_.Record(kOpRunFrame, {});
    Note("RunFrame");
  }

  // gotoAndStop to level 0's frame "sub" (its actions are queued and run
  // as frame code, after the running record) or back to the first frame, on
  // the running code's target timeline.
  void GotoFrame() {
    switch (rng_.Below(3)) {
      case 0:
        a_.GotoNamedFrame("sub");
        Note("GotoNamedFrame 'sub'");
        break;
      case 1:
        a_.GotoFrame(1);
        Note("GotoFrame 1");
        break;
      default:
        a_.GotoFrame(0);
        Note("GotoFrame 0");
        break;
    }
  }

  // if (n == k) throw value
  void MaybeThrow() {
    PushN();
    auto k = static_cast<int32_t>(rng_.Below(4));
    Push({I(k)}, std::to_string(k));
    Code(kOpEquals, "Equals");
    Code(kOpLogicalNot, "LogicalNot");
    Label skip = a_.NewLabel();
    a_.JumpIf(skip);
    Note("JumpIf " + LabelName(skip));
    Push({S("thrown by " + shape_->name)}, "'thrown by " + shape_->name + "'");
    if (rng_.OneIn(2)) {
      // new Error(text): a constructor of the library's own script.
      PushCount(1);
      Push({S("Error")}, "'Error'");
      Code(kOpConstructNamed, "ConstructNamed");
    }
    Code(kOpThrow, "Throw");
    a_.Place(skip);
    Note(LabelName(skip) + ":");
  }

  // A closure: made here, stored where later calls find it, or called now.
  void MakeClosure() {
    Shape* outer = shape_;
    std::string keep = "k" + std::to_string(rng_.Below(3));
    int where = static_cast<int>(rng_.Below(3));
    if (where == 0) Push({S("_level0." + keep)}, "'_level0." + keep + "'");
    if (where == 1) Push({S("lk")}, "'lk'");
    DefineClosure();
    shape_ = outer;
    if (where == 0) {
      Code(kOpWriteVariable, "WriteVariable");
    } else if (where == 1) {
      Code(kOpDeclareLocalValue, "DeclareLocalValue");
      // lk(0)
      Push({I(0), I(1), S("lk")}, "0 1 'lk'");
      Code(kOpCallNamed, "CallNamed");
      TraceValue();
    } else {
      // Called at once, through the value: (function (x) {...})(0)
      a_.CopyToRegister(0);
      Note("CopyToRegister r0");
      Code(kOpDrop, "Drop");
      Push({I(0), I(1), R(0), tools::PushItem::Undefined()}, "0 1 r0 undef");
      Code(kOpCallMember, "CallMember");
      TraceValue();
    }
  }
  void DefineClosure() {
    Shape closure;
    closure.kind = Kind::kClosure;
    closure.name = "closure";
    if (version_ >= 7 && rng_.OneIn(2)) {
      closure.extended = true;
      closure.registerCount = 3;
      closure.flags = static_cast<uint16_t>(rng_.Below(0x200));
      closure.nReg = 0;  // n is the maker's, found by name
      a_.BeginFunctionEx("", 3, closure.flags, {{"x", 1}});
      Note("function2 (r1=x) regs 3 flags " + std::to_string(closure.flags));
    } else {
      a_.BeginFunction("", {"x"});
      Note("function (x)");
    }
    shape_ = &closure;
    ++indent_;
    // What it captured: its maker's counter, local and second argument.
    ReadName("n");
    ReadName("lk");
    Code(kOpAdd, "Add");
    ReadName("b");
    Code(kOpAdd, "Add");
    Code(kOpTrace, "Trace");
    if (rng_.OneIn(3)) {
      // lk changes: the maker's activation sees it too.
      Push({S("lk"), S("changed")}, "'lk' 'changed'");
      Code(kOpWriteVariable, "WriteVariable");
    }
    if (rng_.OneIn(3) && level_ == 0) {
      Push({I(0), I(1), S("f0")}, "0 1 'f0'");
      Code(kOpCallNamed, "CallNamed");
      Code(kOpDrop, "Drop");
    }
    ReadName("x");
    ReadName("lk");
    Code(kOpAdd, "Add");
    Code(kOpReturn, "Return");
    --indent_;
    a_.EndFunction();
    Note("end closure");
  }

  // The flags and registers of an extended function. lean: a shape that
  // needs no activation (every parameter in a register; this, arguments and
  // super each preloaded or suppressed).
  void ChooseShape(Shape* s) {
    if (s->lean) {
      s->flags = static_cast<uint16_t>((rng_.OneIn(2) ? kPreloadThis : kSuppressThis) |
                                       (rng_.OneIn(2) ? kPreloadArguments : kSuppressArguments) |
                                       (rng_.OneIn(2) ? kPreloadSuper : kSuppressSuper));
      for (uint16_t flag : {kPreloadRoot, kPreloadParent, kPreloadGlobal}) {
        if (rng_.OneIn(2)) s->flags |= flag;
      }
    } else if (rng_.OneIn(4)) {
      s->flags = static_cast<uint16_t>(rng_.Below(0x200));  // anything, also preload and suppress together
    } else {
      for (uint16_t flag : {kPreloadThis, kSuppressThis, kPreloadArguments, kSuppressArguments, kPreloadSuper,
                            kSuppressSuper, kPreloadRoot, kPreloadParent, kPreloadGlobal}) {
        if (rng_.OneIn(3)) s->flags |= flag;
      }
    }
    // Preloads take registers 1, 2, ... in this order.
    uint8_t next = 1;
    if (s->flags & kPreloadThis) s->thisReg = next++;
    if (s->flags & kPreloadArguments) s->argumentsReg = next++;
    if (s->flags & kPreloadSuper) s->superReg = next++;
    if (s->flags & kPreloadRoot) s->rootReg = next++;
    if (s->flags & kPreloadParent) s->parentReg = next++;
    if (s->flags & kPreloadGlobal) s->globalReg = next++;
    bool nByName = !s->lean && rng_.OneIn(3);
    bool bByName = !s->lean && rng_.OneIn(3);
    if (!nByName) s->nReg = next++;
    if (!bByName) s->bReg = next++;
    s->firstLocal = next;
    int count = next + static_cast<int>(rng_.Below(3));
    if (rng_.OneIn(8)) count = static_cast<int>(rng_.Below(next));  // too few: some past the file
    s->registerCount = static_cast<uint8_t>(count);
    // A preload past the file loads nothing: the body reads it by name. A
    // parameter past the file is bound nowhere: reads of it give undefined.
    for (uint8_t* reg : {&s->thisReg, &s->argumentsReg, &s->superReg, &s->rootReg, &s->parentReg, &s->globalReg}) {
      if (*reg >= s->registerCount) *reg = 0;
    }
  }

  void DefineFunction(Kind kind, int index) {
    Shape s;
    s.kind = kind;
    s.name = kind == Kind::kHelper ? "h" + std::to_string(index) : kind == Kind::kMaker ? "mk" : Own(index);
    s.extended = version_ >= 7 && !rng_.OneIn(3);
    s.lean = s.extended && kind != Kind::kMaker && rng_.OneIn(2);
    std::vector<tools::FunctionParam> params;
    if (s.extended) {
      ChooseShape(&s);
      params = {{"n", s.nReg}, {"b", s.bReg}};
    } else {
      params = {{"n", 0}, {"b", 0}};
    }
    // Where it is defined: at the top, or inside with (the clip c or o),
    // whose object its scope chain then holds.
    int around = clip_ && rng_.OneIn(3) ? 1 : (version_ >= 5 && rng_.OneIn(6) ? 2 : 0);
    if (around != 0) {
      ReadName(around == 1 ? "c" : level_ == 0 ? "o" : "_level0.o");
      a_.BeginWith();
      Note(around == 1 ? "with c" : "with o");
      ++indent_;
    }
    if (s.extended) {
      a_.BeginFunctionEx(s.name, s.registerCount, s.flags, params);
      Note("function2 " + s.name + "(" + std::to_string(params[0].reg) + ":n, " + std::to_string(params[1].reg) +
           ":b) regs " + std::to_string(s.registerCount) + " flags " + std::to_string(s.flags) +
           (s.lean ? " (no activation)" : ""));
    } else {
      a_.BeginFunction(s.name, {"n", "b"});
      Note("function " + s.name + "(n, b)");
    }
    shape_ = &s;
    ++indent_;
    Body(s);
    --indent_;
    a_.EndFunction();
    Note("end " + s.name);
    shape_ = nullptr;
    if (around != 0) {
      if (rng_.OneIn(2)) {
        // Called while the with body that made it runs: trace(name(1)).
        Push({I(1), I(1), S(s.name)}, "1 1 '" + s.name + "'");
        Code(kOpCallNamed, "CallNamed");
        TraceValue();
      }
      --indent_;
      a_.EndWith();
      Note("end with");
    }
  }

  void Body(const Shape& s) {
    // trace(name + ":" + n + "@" + getProperty("", _target)): every call
    // shows where it went and the clip it runs for.
    Push({S(s.name + ":")}, "'" + s.name + ":'");
    PushN();
    Code(kOpAdd, "Add");
    Push({S("@"), S(""), I(11)}, "'@' '' 11 (_target)");
    Code(kOpReadClipProperty, "ReadClipProperty");
    Code(kOpAdd, "Add");
    Code(kOpAdd, "Add");
    Code(kOpTrace, "Trace");
    int quiet = static_cast<int>(rng_.Below(3));
    for (int i = 0; i < quiet; ++i) QuietStatement();
    if (s.kind == Kind::kHelper) {
      if (rng_.OneIn(2)) SideCallOfHelper();
      // A comparer's answer, a watcher's new value, a getter's value.
      PushN();
      PushSecond();
      Code(rng_.OneIn(2) ? kOpNumSubtract : kOpAdd, "NumSubtract/Add");
      Code(kOpReturn, "Return");
      return;
    }
    if (s.kind == Kind::kMaker) {
      Push({S("lk")}, "'lk'");
      PushN();
      Push({I(10)}, "10");
      Code(kOpNumMultiply, "NumMultiply");
      Code(kOpDeclareLocalValue, "DeclareLocalValue");
      if (rng_.OneIn(2)) SideCall();
      DefineClosure();
      shape_ = const_cast<Shape*>(&s);
      Code(kOpReturn, "Return");
      return;
    }
    // if (n > 0) { ... }
    if (version_ >= 6) {
      PushN();
      Push({I(0)}, "0");
      Code(kOpGreater, "Greater");
    } else {
      Push({I(0)}, "0");
      PushN();
      Code(kOpLess, "Less");
    }
    Code(kOpLogicalNot, "LogicalNot");
    Label skip = a_.NewLabel();
    a_.JumpIf(skip);
    Note("JumpIf " + LabelName(skip));
    ++indent_;
    int guarded = 1 + static_cast<int>(rng_.Below(4));
    int chainAt = static_cast<int>(rng_.Below(static_cast<uint32_t>(guarded)));
    for (int i = 0; i < guarded; ++i) {
      if (i == chainAt) {
        ChainCall();
        continue;
      }
      GuardedStatement(s);
    }
    --indent_;
    a_.Place(skip);
    Note(LabelName(skip) + ":");
    Epilogue(s);
  }

  void SideCallOfHelper() {
    // A helper calls a recursive function with 0 (which calls nothing).
    std::string name = level_ == 0 ? Own(0) : "_level0.f0";
    Push({I(0), I(1), S(name)}, "0 1 '" + name + "'");
    Code(kOpCallNamed, "CallNamed");
    TraceValue();
  }

  // Draws 12 to 14 of a statement's 15: tellTarget, a frame run as a
  // subroutine, a goto. False for the other draws.
  bool TargetOrFrameStatement(uint32_t draw) {
    switch (draw) {
      case 12:
        TellTarget();
        return true;
      case 13:
        RunFrame();
        return true;
      case 14:
        GotoFrame();
        return true;
      default:
        return false;
    }
  }

  void GuardedStatement(const Shape& s) {
    bool tries = version_ >= 7 && !s.lean;
    auto draw = rng_.Below(15);
    if (TargetOrFrameStatement(draw)) return;
    switch (draw) {
      case 0:
      case 1:
        SideCall();
        break;
      case 2:
        NativeCallback();
        break;
      case 3:
        if (tries) {
          MaybeThrow();
        } else {
          QuietStatement();
        }
        break;
      case 4:
        if (!s.lean) {
          MakeClosure();
        } else {
          QuietStatement();
        }
        break;
      case 5:
        if (clip_ || level_ == 1) {
          ClipChange();
        } else {
          WhereAmI();
        }
        break;
      case 6:
        if (version_ >= 6) {
          // super(0) or super.m<f>(0)
          if (rng_.OneIn(2)) {
            Push({I(0), I(1), S("super")}, "0 1 'super'");
            Code(kOpCallNamed, "CallNamed");
          } else {
            Push({I(0), I(1)}, "0 1");
            PushSpecial(s.superReg, "super");
            Push({S("mk")}, "'mk'");
            Code(kOpCallMember, "CallMember");
          }
          TraceValue();
        } else {
          SideCall();
        }
        break;
      case 7:
        // this.m<f0>(0): a method call on whatever this is.
        Push({I(0), I(1)}, "0 1");
        PushThis();
        Push({S(level_ == 0 ? "mf0" : "mk")}, level_ == 0 ? "'mf0'" : "'mk'");
        Code(kOpCallMember, "CallMember");
        TraceValue();
        break;
      default:
        QuietStatement();
        break;
    }
  }

  void Epilogue(const Shape& s) {
    bool tries = version_ >= 7 && !s.lean;
    if (tries && rng_.OneIn(16)) {
      // A try whose sizes run past the end of the body (as a damaged movie
      // may have it): the body ends inside its range, with its record still
      // in force.
      static const uint8_t kFlags[] = {1, 2, 3};
      uint8_t flags = kFlags[rng_.Below(3)];
      a_.Record(kOpTry, {flags, 0xE8, 0x03, 0x10, 0x00, 0x10, 0x00, 'e', 0});
      Note("try (catch e / finally) with sizes 1000, 16, 16 (past the end)");
      PushExpression();
      TraceValue();
      return;
    }
    switch (rng_.Below(tries ? 6 : 3)) {
      case 0:
        break;  // falls off the end: undefined
      case 3: {
        // try { return a } finally { trace; maybe return b }
        a_.BeginTry(false, true, "");
        Note("try (finally)");
        PushExpression();
        Code(kOpReturn, "Return");
        a_.Finally();
        Note("finally");
        Push({S("fin ret " + s.name)}, "'fin ret " + s.name + "'");
        Code(kOpTrace, "Trace");
        if (rng_.OneIn(2)) {
          Push({S("from finally")}, "'from finally'");
          Code(kOpReturn, "Return");
        }
        a_.EndTry();
        Note("end try");
        break;
      }
      case 4: {
        // try { throw a } catch (e) { return e } (in a register or by name)
        bool inRegister = s.registerCount > 0 && rng_.OneIn(2);
        if (inRegister) {
          a_.BeginTryRegister(true, false, static_cast<uint8_t>(s.registerCount - 1));
          Note("try (catch r" + std::to_string(s.registerCount - 1) + ")");
        } else {
          a_.BeginTry(true, false, "e");
          Note("try (catch e)");
        }
        PushExpression();
        Code(kOpThrow, "Throw");
        a_.Catch();
        Note("catch");
        if (inRegister) {
          Push({R(static_cast<uint8_t>(s.registerCount - 1))}, "r" + std::to_string(s.registerCount - 1));
        } else {
          ReadName("e");
        }
        Code(kOpReturn, "Return");
        a_.EndTry();
        Note("end try");
        break;
      }
      default:
        PushExpression();
        Code(kOpReturn, "Return");
        break;
    }
  }

  // with (c) { function doomed(n) { ...; c.removeMovieClip(); ... } }: a
  // function that removes the clip it runs for, then goes on (calls, reads
  // of its clip, maybe a throw) -- if its body still runs at all.
  void DefineDoomed() {
    ReadName("c");
    a_.BeginWith();
    Note("with c");
    bool extended = version_ >= 7 && rng_.OneIn(2);
    if (extended) {
      a_.BeginFunctionEx("doomed", 3, kSuppressThis | kSuppressSuper, {{"n", 1}});
      Note("function2 doomed(r1=n) regs 3");
    } else {
      a_.BeginFunction("doomed", {"n"});
      Note("function doomed(n)");
    }
    ++indent_;
    Push({S("doomed")}, "'doomed'");
    Code(kOpTrace, "Trace");
    TraceTarget();
    ClipChangeOnly();
    TraceTarget();
    if (rng_.OneIn(2)) {
      Push({I(0), I(1), S("f0")}, "0 1 'f0'");
      Code(kOpCallNamed, "CallNamed");
      TraceValue();
    }
    if (rng_.OneIn(2)) MakeClip();
    TraceTarget();
    if (version_ >= 7 && rng_.OneIn(3)) {
      Push({S("doomed throws")}, "'doomed throws'");
      Code(kOpThrow, "Throw");
    }
    Push({S("doomed returns")}, "'doomed returns'");
    Code(kOpReturn, "Return");
    --indent_;
    a_.EndFunction();
    Note("end doomed");
    a_.EndWith();
    Note("end with");
    doomed_ = true;
  }

  // fib(n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2) } in
  // registers only, made of what the simple stretch runs (calls and returns
  // switch frames there), with variations: the other operation, a base case
  // that also traces or reads a variable, a call of another function, a
  // missing base case (recursion to the limit, all inside the stretch).
  void DefineFib() {
    fib_ = true;
    uint16_t flags = kSuppressThis | kSuppressArguments | kSuppressSuper;
    if (rng_.OneIn(4)) flags |= kPreloadRoot;  // _root in r1: n moves up
    uint8_t n = (flags & kPreloadRoot) != 0 ? 2 : 1;
    auto count = static_cast<uint8_t>(n + 1 + rng_.Below(2));
    a_.BeginFunctionEx("fib", count, flags, {{"n", n}});
    Note("function2 fib(r" + std::to_string(n) + "=n) regs " + std::to_string(count) + " flags " +
         std::to_string(flags));
    ++indent_;
    if (!rng_.OneIn(8)) {
      auto base = static_cast<int32_t>(1 + rng_.Below(2));
      Push({R(n), I(base + 1)}, "r" + std::to_string(n) + " " + std::to_string(base + 1));
      Code(kOpLess, "Less");
      Code(kOpLogicalNot, "LogicalNot");
      Label recurse = a_.NewLabel();
      a_.JumpIf(recurse);
      Note("JumpIf " + LabelName(recurse));
      if (rng_.OneIn(4)) {
        Push({S("fib base"), R(n)}, "'fib base' r" + std::to_string(n));
        Code(kOpAdd, "Add");
        Code(kOpTrace, "Trace");
      }
      Push({R(n)}, "r" + std::to_string(n));
      if (rng_.OneIn(6)) {
        ReadName("v0");  // a variable read: the full loop for a while
        Code(kOpDrop, "Drop");
      }
      Code(kOpReturn, "Return");
      a_.Place(recurse);
      Note(LabelName(recurse) + ":");
    }
    for (int32_t step : {1, 2}) {
      Push({R(n), I(step)}, "r" + std::to_string(n) + " " + std::to_string(step));
      Code(kOpNumSubtract, "NumSubtract");
      std::string callee = step == 2 && functionCount_ > 0 && rng_.OneIn(5) ? "f0" : "fib";
      Push({I(1), S(callee)}, "1 '" + callee + "'");
      Code(kOpCallNamed, "CallNamed");
    }
    Code(rng_.OneIn(6) ? kOpTextConcat : kOpAdd, "Add/TextConcat");
    Code(kOpReturn, "Return");
    --indent_;
    a_.EndFunction();
    Note("end fib");
    // fv = {valueOf: function () { trace("fv"); return 2; }}: fib(fv) gives
    // fv back, which its callers add as script converts it.
    Push({S("fv"), S("valueOf")}, "'fv' 'valueOf'");
    FinishValueOfObject("fv", I(2), "2");
  }

  // spin(n): n calls down, a loop that never ends (spins counts its rounds).
  void DefineSpin() {
    spin_ = true;
    a_.BeginFunction("spin", {"n"});
    Note("function spin(n)");
    ++indent_;
    Push({I(0)}, "0");
    ReadName("n");
    Code(kOpLess, "Less");
    Code(kOpLogicalNot, "LogicalNot");
    Label loop = a_.NewLabel();
    a_.JumpIf(loop);
    Note("JumpIf " + LabelName(loop));
    if (version_ >= 6 && rng_.OneIn(3)) {
      // Down through a native: spin.call(null, n - 1).
      ReadName("n");
      Code(kOpDecrement, "Decrement");
      Push({tools::PushItem::Null(), I(2), S("spin")}, "null 2 'spin'");
      Code(kOpReadVariable, "ReadVariable");
      Push({S("call")}, "'call'");
      Code(kOpCallMember, "CallMember");
    } else {
      ReadName("n");
      Code(kOpDecrement, "Decrement");
      Push({I(1), S("spin")}, "1 'spin'");
      Code(kOpCallNamed, "CallNamed");
    }
    Code(kOpDrop, "Drop");
    a_.Place(loop);
    Note(LabelName(loop) + ":");
    Push({S("spins"), S("spins")}, "'spins' 'spins'");
    Code(kOpReadVariable, "ReadVariable");
    Code(kOpIncrement, "Increment");
    Code(kOpWriteVariable, "WriteVariable");
    a_.Jump(loop);
    Note("Jump " + LabelName(loop));
    --indent_;
    a_.EndFunction();
    Note("end spin");
  }

  // o.mf<i> = f<i>; f1 extends f0 (from version 7); f0.prototype.mk = a function.
  void Links() {
    for (int i = 0; i < functionCount_; ++i) {
      ReadName("o");
      Push({S("mf" + std::to_string(i))}, "'mf" + std::to_string(i) + "'");
      ReadName(Own(i));
      Code(kOpWriteMember, "WriteMember");
    }
    if (version_ >= 7 && functionCount_ >= 2 && rng_.OneIn(2)) {
      ReadName("f1");
      ReadName("f0");
      Code(kOpInherit, "Inherit");
    }
    if (functionCount_ >= 1) {
      ReadName("f0");
      ReadMember("prototype");
      Push({S("mk")}, "'mk'");
      ReadName(rng_.OneIn(2) ? "h0" : Own(static_cast<int>(rng_.Below(static_cast<uint32_t>(functionCount_)))));
      Code(kOpWriteMember, "WriteMember");
    }
    if (version_ >= 6 && rng_.OneIn(2)) {
      ReadName("_global");
      Push({S("gv"), S("global")}, "'gv' 'global'");
      Code(kOpWriteMember, "WriteMember");
    }
  }

  // A call of a recursive function (or spin) from the top with counter n.
  void TopCall(Callee callee, int32_t n) {
    std::string name = callee == Callee::kSpin ? "spin" : "";
    bool own = true;
    if (name.empty()) name = PickRecursive(&own);
    if (callee == Callee::kRecursive && doomed_ && rng_.OneIn(6)) name = "doomed", own = true;
    Form form = callee == Callee::kSpin ? Form::kNamed : own ? PickForm(false) : Form::kLevel;
    if ((form == Form::kMethod || form == Form::kWith) && name[0] != 'f') form = Form::kNamed;
    Sink sink = PickSink();
    std::string sinkName;
    BeforeSink(sink, &sinkName);
    EmitCall(name, form, [&] { Push({I(n)}, std::to_string(n)); });
    AfterSink(sink);
  }

  void TopStatement() {
    if (fib_ && rng_.OneIn(4)) {
      // trace(fib(n)), maybe from inside the stretch of a loop's body; n
      // mostly a small integer, else of another kind (a double, NaN, a text
      // that converts or not, the bound variable's cell, vo), now and then
      // with a second argument fib drops.
      const bool extra = rng_.OneIn(6);
      if (extra) PushPlainValue();
      if (rng_.OneIn(2)) {
        PushFibArgument();
      } else {
        auto n = static_cast<int32_t>(rng_.Below(13));
        Push({I(n)}, std::to_string(n));
      }
      Push({I(extra ? 2 : 1), S("fib")}, std::string(extra ? "2" : "1") + " 'fib'");
      Code(kOpCallNamed, "CallNamed");
      TraceValue();
      return;
    }
    auto draw = rng_.Below(15);
    if (TargetOrFrameStatement(draw)) return;
    switch (draw) {
      case 0:
      case 1:
      case 2:
        TopCall(Callee::kRecursive, static_cast<int32_t>(rng_.Below(7)));
        break;
      case 3:
        NativeCallback();
        break;
      case 4: {
        // new f(n); trace(its p and its mk)
        bool own = true;
        std::string name = PickRecursive(&own);
        Push({S("v0")}, "'v0'");
        EmitCall(name, own ? Form::kConstruct : Form::kLevel,
                 [&] {
                   auto n = static_cast<int32_t>(rng_.Below(3));
                   Push({I(n)}, std::to_string(n));
                 });
        Code(kOpWriteVariable, "WriteVariable");
        ReadName("v0");
        ReadMember("p");
        TraceValue();
        Push({I(0), I(1)}, "0 1");
        ReadName("v0");
        Push({S("mk")}, "'mk'");
        Code(kOpCallMember, "CallMember");
        TraceValue();
        break;
      }
      case 5:
        // A closure made by an earlier call, called now.
        for (int i = 0; i < 2; ++i) {
          std::string name = "k" + std::to_string(rng_.Below(3));
          auto x = static_cast<int32_t>(rng_.Below(3));
          Push({I(x), I(1), S(name)}, std::to_string(x) + " 1 '" + name + "'");
          Code(kOpCallNamed, "CallNamed");
          TraceValue();
        }
        break;
      case 6:
        // k<i> = mk(n): closures of calls whose contexts later calls reuse.
        if (makers_ < 3) {
          std::string name = "k" + std::to_string(makers_++);
          Push({S(name)}, "'" + name + "'");
          auto n = static_cast<int32_t>(rng_.Below(5));
          Push({S("b" + name), I(n), I(2), S("mk")}, "'b" + name + "' " + std::to_string(n) + " 2 'mk'");
          Code(kOpCallNamed, "CallNamed");
          Code(kOpWriteVariable, "WriteVariable");
        }
        break;
      case 7:
        if (version_ >= 7) {
          // try { f(n) } catch (e) { trace(e) } finally { trace }
          a_.BeginTry(true, true, "e");
          Note("try (catch e, finally)");
          ++indent_;
          TopCall(Callee::kRecursive, static_cast<int32_t>(rng_.Below(6)));
          Label over = SkipCatch();
          --indent_;
          a_.Catch();
          Note("catch");
          ReadName("e");
          TraceValue();
          a_.Finally();
          Note("finally");
          PlaceSkip(over);
          Push({S("top fin")}, "'top fin'");
          Code(kOpTrace, "Trace");
          a_.EndTry();
          Note("end try");
        } else {
          TopCall(Callee::kRecursive, 3);
        }
        break;
      case 8:
        if (clip_) {
          ClipChange();
        } else {
          WhereAmI();
        }
        break;
      case 9:
        if (peer_ > 0) {
          std::string name = Peer(static_cast<int>(rng_.Below(static_cast<uint32_t>(peer_))));
          Sink sink = PickSink();
          std::string sinkName;
          BeforeSink(sink, &sinkName);
          EmitCall(name, Form::kLevel, [&] {
            auto n = static_cast<int32_t>(rng_.Below(6));
            Push({I(n)}, std::to_string(n));
          });
          AfterSink(sink);
        } else {
          TopCall(Callee::kRecursive, 2);
        }
        break;
      case 10: {
        // A throw from below the top, uncaught: the block ends there.
        if (version_ >= 7 && rng_.OneIn(4)) {
          Push({S("top throw")}, "'top throw'");
          Code(kOpThrow, "Throw");
        } else {
          TopCall(Callee::kRecursive, static_cast<int32_t>(rng_.Below(12)));
        }
        break;
      }
      default:
        // Many arguments, by a register-held function value.
        Push({I(1), I(2), I(3), I(4)}, "1 2 3 4");
        ReadName("h" + std::to_string(rng_.Below(3)));
        a_.CopyToRegister(1);
        Note("CopyToRegister r1");
        Code(kOpDrop, "Drop");
        Push({I(4), R(1), tools::PushItem::Undefined()}, "4 r1 undef");
        Code(kOpCallMember, "CallMember");
        TraceValue();
        break;
    }
  }

  int level_;
  int peer_;
  int functionCount_;
  Shape* shape_ = nullptr;  // the function being written
  bool clip_ = false;
  bool spin_ = false;
  bool doomed_ = false;
  bool fib_ = false;
  bool bound_ = false;
  int makers_ = 0;
};

// A scenario from a random stream: level 0 of the version, and in half of
// them a level 1 of a version on the other side of 7 (other case rules,
// "undefined" against ""), in a quarter of those from another domain.
inline CallScenario MakeCallScenario(ProgramRandom rng, int version) {
  CallScenario s;
  s.version0 = version;
  int own = 1 + static_cast<int>(rng.Below(4));
  int peer = 0;
  if (rng.OneIn(2)) {
    peer = 1 + static_cast<int>(rng.Below(3));
    s.version1 = version >= 7 ? 5 + static_cast<int>(rng.Below(2)) : 7 + static_cast<int>(rng.Below(2)) * 3;
    s.otherDomain = rng.OneIn(4);
    CallProgram one(ProgramRandom(rng.Next() * 65536ull + rng.Next()), s.version1, 1, own, peer);
    s.level1 = one.Build();
    s.listing = "level 1 (version " + std::to_string(s.version1) + (s.otherDomain ? ", other domain" : "") +
                "):\n" + one.listing();
  }
  bool later = rng.OneIn(2);
  CallProgram zero(rng, version, 0, peer, own);
  s.level0 = zero.Build();
  if (later) s.level0Later = zero.BuildLater();
  s.listing += "level 0 (version " + std::to_string(version) + "):\n" + zero.listing();
  return s;
}

}  // namespace vxm::test
