// Random well-formed action blocks, and a runner that plays one block in a
// fresh player and writes down everything script could see afterwards: the
// trace output, the operand stack and the variables of level 0, each value
// with its kind. Running a block with the interpreter's fast paths on and
// off must give the same account.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "core/bytecode/action_codes.h"
#include "core/bytecode/action_format.h"
#include "core/script/conversions.h"
#include "player/interpreter/action_interpreter.h"
#include "player/interpreter/interpreter_state.h"
#include "core/memory/mem_alloc.h"
#include "core/script/prop_entry.h"
#include "core/base/random.h"
#include "core/script/script_object.h"
#include "core/script/script_string.h"
#include "core/script/script_value.h"
#include "core/script/value_stack.h"
#include "player/timeline/action_queue.h"
#include "player/player.h"
#include "player/movie/sprite.h"
#include "tools/lib/action_assembler.h"
#include "tools/lib/movie_builder.h"

namespace vxm::test {

// A player whose clock moves one ms per read and whose trace output is kept.
class DifferentialPlayer : public Player {
 public:
  explicit DifferentialPlayer(PlayerGlobals* globals) : Player(globals) {}
  uint32_t ClockNow() override { return ++now_ & kClockMask; }
  uint32_t ScriptClockNow() override { return ClockNow(); }
  bool AskYesNo() override { return true; }
  void TraceOutput(const char* text) override {
    trace += text;
    trace += '\n';
  }
  std::string trace;

 private:
  uint32_t now_ = 0;
};

inline std::string DescribeValue(Player& player, ScriptValue raw, int depth);

// An object's own entries as "name=value" each followed by separator, the
// class links left out (they are the library's, the same in every run).
inline std::string DescribeEntries(Player& player, ScriptObject* object, int depth, const char* separator) {
  std::string out;
  for (uint32_t i = 0; i < object->count(); ++i) {
    const PropEntry& entry = object->entries()[i];
    if (entry.IsFree()) continue;
    char* text = entry.NameString()->ToUtf8Copy();
    std::string name = text != nullptr ? text : "?";
    MemFree(text);
    if (name == "__proto__" || name == "constructor") continue;
    out += name + "=" + DescribeValue(player, entry.value, depth) + separator;
  }
  return out;
}

// A value as its kind and contents; objects as their own entries, two levels deep.
inline std::string DescribeValue(Player& player, ScriptValue raw, int depth) {
  ScriptValue v = raw.LookThrough();
  std::string out = raw.word != v.word ? "cell:" : "";
  char buf[64];
  if (v.IsInt()) {
    std::snprintf(buf, sizeof buf, "i:%d", v.IntValue());
    return out + buf;
  }
  if (v.IsDouble()) {
    double d = v.DoubleValue();
    if (std::isnan(d)) return out + "d:NaN";
    std::snprintf(buf, sizeof buf, "d:%a", d);
    return out + buf;
  }
  if (v.IsUndefined()) return out + "u";
  if (v.IsNull()) return out + "n";
  if (v.TypeCode() == kTypeBool) return out + (v.BoolValue() ? "b:true" : "b:false");
  if (v.IsStringOrName()) {
    char* text = v.String()->ToUtf8Copy();
    out += "s:\"" + std::string(text != nullptr ? text : "<null>") + "\"";
    MemFree(text);
    return out;
  }
  if (v.IsObject()) {
    ScriptObject* object = v.Object();
    if (object == nullptr) return out + "o:null";
    if (object->IsFunction()) return out + "fn";
    if (depth <= 0) return out + "o";
    return out + "{" + DescribeEntries(player, object, depth - 1, ";") + "}";
  }
  char* text = ValueToCString(player, v);
  out += "?:" + std::string(text != nullptr ? text : "");
  MemFree(text);
  return out;
}

// The account of a run: the trace output, the operand stack (emptied) and
// the variables of level 0.
inline std::string DescribeRun(Player& player, const std::string& trace) {
  std::string out = "trace:\n" + trace + "stack:";
  ValueStack& stack = *GetInterpreterState(player)->stack();
  for (uint32_t i = stack.count(); i > 0; --i) out += " " + DescribeValue(player, stack.At(i - 1), 1);
  stack.Truncate(0);
  out += "\nvariables: ";
  if (ScriptObject* object = player.levelZero()->scriptObject) out += DescribeEntries(player, object, 2, "; ");
  return out + (player.abortFlag ? "\naborted" : "");
}

// A fresh player for one run: no time limit, a fixed random seed, the fast
// paths on or off; null when it cannot start.
inline DifferentialPlayer* NewDifferentialPlayer(PlayerGlobals& globals, bool fastPathsOff) {
  auto* player = new DifferentialPlayer(&globals);
  if (!player->Init()) {
    delete player;
    return nullptr;
  }
  player->scriptTimeLimitMs = 0;
  globals.random = RandomState{0x2545F491u, kRandomTaps};
  GetInterpreterState(*player)->fastPathsOff = fastPathsOff;
  return player;
}

// Runs block as the frame actions of level 0 of a fresh player of the given
// movie version (fast paths on or off), then hands the player to look(),
// and gives what look() gives, or "<no player>" / "<no movie>".
template <class Look>
std::string RunBlockAndLook(const tools::Bytes& block, int version, bool fastPathsOff, Look look) {
  PlayerGlobals globals;
  DifferentialPlayer* player = NewDifferentialPlayer(globals, fastPathsOff);
  if (player == nullptr) return "<no player>";
  // Level 0 plays an empty movie of that version; its context runs.
  tools::MovieBuilder movie(version);
  movie.tags().FrameEnd();
  tools::Bytes movieBytes = movie.Build();
  Sprite* root = player->levelZero();
  if (!player->PlayRootMovieBytes(movieBytes.data(), movieBytes.size())) {
    delete player;
    return "<no movie>";
  }
  player->currentContext = &root->security;
  // An exact-size copy, so that a read past the block shows under ASan.
  auto* exact = static_cast<uint8_t*>(MemAlloc(block.size()));
  std::memcpy(exact, block.data(), block.size());
  player->displayList().queues[kQueueFrame]->Add(player, exact, 0, root, -1, &root->security,
                                                  static_cast<int32_t>(block.size()));
  ActionInterpreter::DoActions(*player, true);
  std::string out = look(*player);
  player->abortFlag = false;
  delete player;
  MemFree(exact);
  return out;
}

// Runs block as RunBlockAndLook does and gives the account of the run.
inline std::string RunAndDescribe(const tools::Bytes& block, int version, bool fastPathsOff) {
  return RunBlockAndLook(block, version, fastPathsOff,
                         [](DifferentialPlayer& player) { return DescribeRun(player, player.trace); });
}

// A deterministic generator (the same stream on every platform).
// Made from bytes (a fuzzer's input), it takes its first numbers from them,
// two bytes each, and goes on from a seed made of all of them.
class ProgramRandom {
 public:
  explicit ProgramRandom(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
  ProgramRandom(const uint8_t* data, size_t size) : state_(0x632BE59BD9B4E019ull), data_(data), left_(size) {
    uint64_t hash = 0xCBF29CE484222325ull;
    for (size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 0x100000001B3ull;
    state_ ^= hash;
  }
  uint32_t Next() {
    if (left_ >= 2) {
      uint32_t v = static_cast<uint32_t>(data_[0] | (data_[1] << 8));
      data_ += 2;
      left_ -= 2;
      return v;
    }
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<uint32_t>((z ^ (z >> 31)) >> 16);
  }
  uint32_t Below(uint32_t n) { return n == 0 ? 0 : Next() % n; }
  bool OneIn(uint32_t n) { return Below(n) == 0; }

 private:
  uint64_t state_;
  const uint8_t* data_ = nullptr;
  size_t left_ = 0;
};

// What every program writer shares: the assembler, the listing of what was
// written and the random choices.
class ProgramWriter {
 public:
  const std::string& listing() const { return listing_; }

 protected:
  ProgramWriter(ProgramRandom rng, int version) : rng_(rng), version_(version) {}
  using Label = tools::ActionAssembler::Label;
  static tools::PushItem I(int32_t n) { return tools::PushItem::Integer(n); }
  static tools::PushItem S(const std::string& s) { return tools::PushItem::String(s); }
  static tools::PushItem R(uint8_t r) { return tools::PushItem::Register(r); }

  void Note(const std::string& line) { listing_ += std::string(static_cast<size_t>(indent_) * 2, ' ') + line + "\n"; }
  void Code(uint8_t code, const char* name) {
    a_.Op(code);
    Note(name);
  }
  void Push(const std::vector<tools::PushItem>& items, const std::string& text) {
    a_.Push(items);
    Note("push " + text);
  }
  std::string LabelName(Label l) { return "L" + std::to_string(l); }
  // With a variable's name and "valueOf" pushed: name = {valueOf:
  // function () { trace(name); return result; }}.
  void FinishValueOfObject(const std::string& name, tools::PushItem result, const std::string& resultText) {
    a_.BeginFunction("", {});
    Note("function ()");
    Push({S(name)}, "'" + name + "'");
    Code(kOpTrace, "Trace");
    Push({result}, resultText);
    Code(kOpReturn, "Return");
    a_.EndFunction();
    Note("end");
    Push({I(1)}, "1");
    Code(kOpMakeObject, "MakeObject");
    Code(kOpWriteVariable, "WriteVariable");
  }

  ProgramRandom rng_;
  int version_;
  tools::ActionAssembler a_;
  std::string listing_;
  int indent_ = 0;
};

// Writes a random well-formed block for a movie version, with a listing of
// what it wrote. Branches only go to labels of the structure they sit in;
// loops count in a register (or, before registers, a variable) that nothing
// else writes, so every program ends.
class RandomProgram : public ProgramWriter {
 public:
  RandomProgram(uint64_t seed, int version) : ProgramWriter(ProgramRandom(seed), version) {}

  tools::Bytes Build() {
    if (version_ >= 5 && rng_.OneIn(2)) {
      StartPool({"v0", "m1", "12", "o", "x", "vo", "m0", "m2", "v1", "v2"});
    }
    if (version_ >= 5) {
      // o = {m0: 1}; vo, whose valueOf traces and gives a number, a text or
      // NaN; functions f0..f2 (each may call the ones before it).
      PushNames({"o", "m0"});
      Push({I(1), I(1)}, "1 1");
      Code(kOpMakeObject, "MakeObject");
      Code(kOpWriteVariable, "WriteVariable");
      DefineValueOf();
      // The shared variables start with values of every kind.
      for (const char* name : {"v0", "v1", "v2", "x", "12"}) {
        if (rng_.OneIn(4)) continue;
        PushNames({name});
        Expression();
        Code(kOpWriteVariable, "WriteVariable");
      }
      int functions = static_cast<int>(rng_.Below(3));
      for (int f = 0; f < functions; ++f) DefineFunction(f);
      functions_ = functions;
    }
    if (version_ >= 6 && rng_.OneIn(3)) BindField();
    int statements = 4 + static_cast<int>(rng_.Below(12));
    for (int i = 0; i < statements; ++i) Statement(0);
    if (version_ >= 5) {
      // The registers, for the account.
      Push({tools::PushItem::Register(0), tools::PushItem::Register(1), tools::PushItem::Register(2),
            tools::PushItem::Register(3)},
           "r0 r1 r2 r3");
    }
    a_.End();
    return a_.Finish();
  }

  // A block for the fused updates and the kept answers of names and
  // members (version 5 on): the shared variables and o's members given
  // values of every kind, then loops whose bodies update them as compilers
  // write it (x = x op y, o.m = o.m op y, x++), now and then changing a
  // value's kind mid-loop; what they hold at the end is traced.
  tools::Bytes BuildUpdates() {
    StartPool({"v0", "m1", "12", "o", "x", "vo", "m0", "m2", "v1", "v2"});
    PushNames({"o", "m0"});
    PushValues(1);
    Push({I(1)}, "1");
    Code(kOpMakeObject, "MakeObject");
    Code(kOpWriteVariable, "WriteVariable");
    DefineValueOf();
    for (const char* name : {"v0", "v1", "v2", "x", "12"}) {
      PushNames({name});
      if (rng_.OneIn(3)) {
        Expression();
      } else {
        std::string text;
        Push({Value(&text, true)}, text);
      }
      Code(kOpWriteVariable, "WriteVariable");
    }
    for (int i = 0; i < 3; ++i) MemberUpdate();
    int loops = 1 + static_cast<int>(rng_.Below(3));
    for (int i = 0; i < loops; ++i) Loop(0, [&] { Updates(); });
    for (const char* name : {"v0", "v1", "v2", "x", "12"}) {
      PushNames({name});
      Code(kOpReadVariable, "ReadVariable");
      Code(kOpTrace, "Trace");
    }
    a_.End();
    return a_.Finish();
  }

 private:
  // One push entry of the interesting kinds, with its listing text.
  tools::PushItem Value(std::string* text, bool numberOnly = false) {
    static const int32_t kInts[] = {0, 1, -1, 2, 3, 7, 10, -5, 100,
                                    kMaxInlineInt, kMaxInlineInt - 1, kMinInlineInt, kMinInlineInt + 1,
                                    kMaxInlineInt / 2 + 1, std::numeric_limits<int32_t>::max(),
                                    std::numeric_limits<int32_t>::min(), 0x10000, -0x10000};
    static const double kDoubles[] = {0.5, -0.0, 0.0, 2.5, 3.0, -1.5, 1e300, -1e300, 268435455.0, 268435456.0,
                                      -268435456.0, -268435457.0, 4294967296.0, 1e-320, 2.75, 10.5, -7.25, 0.1,
                                      std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min(),
                                      std::numeric_limits<double>::quiet_NaN(),
                                      std::numeric_limits<double>::infinity(),
                                      -std::numeric_limits<double>::infinity()};
    static const char* const kStrings[] = {"", "0", "1", " 12 ", "1e3", "0x10", "abc", "-0", "NaN", "Infinity",
                                           "007", "3.5", "v0", "-1", "2147483648", "268435456", "true", "\t5"};
    uint32_t pick = rng_.Below(numberOnly ? 9 : 20);
    bool registers = version_ >= 5 && !noRegisters_;
    if (pick < 6) {
      int32_t n = kInts[rng_.Below(std::size(kInts))];
      *text = "i" + std::to_string(n);
      return I(n);
    }
    if (pick < 9) {
      double d = kDoubles[rng_.Below(std::size(kDoubles))];
      char buf[48];
      std::snprintf(buf, sizeof buf, "d%g", d);
      *text = buf;
      return tools::PushItem::Double(d);
    }
    if (pick < 12) {
      const char* s = kStrings[rng_.Below(std::size(kStrings))];
      *text = "'" + std::string(s) + "'";
      return S(s);
    }
    if (pick == 12) {
      bool b = rng_.OneIn(2);
      *text = b ? "true" : "false";
      return tools::PushItem::Boolean(b);
    }
    if (pick == 13) {
      *text = "undef";
      return tools::PushItem::Undefined();
    }
    if (pick == 14) {
      *text = "null";
      return tools::PushItem::Null();
    }
    if (pick == 15) {
      *text = "f1.5";
      return tools::PushItem::Float(1.5f);
    }
    if (pick == 16 && pool_) {
      auto index = static_cast<uint16_t>(rng_.Below(static_cast<uint32_t>(poolNames_.size()) + 1));  // last: past the pool
      *text = "c" + std::to_string(index);
      return tools::PushItem::Constant(index);
    }
    if (registers) {
      auto r = static_cast<uint8_t>(rng_.Below(registerLimit_));
      *text = "r" + std::to_string(r);
      return tools::PushItem::Register(r);
    }
    *text = "i2";
    return I(2);
  }

  void PushValues(int n) {
    std::vector<tools::PushItem> items;
    std::string text;
    for (int i = 0; i < n; ++i) {
      std::string one;
      items.push_back(Value(&one));
      text += (i ? " " : "") + one;
    }
    Push(items, text);
  }

  struct Op2 {
    uint8_t code;
    const char* name;
    int version;
  };
  static constexpr Op2 kBinary[] = {
      {kOpNumAdd, "NumAdd", 4},       {kOpNumSubtract, "NumSubtract", 4}, {kOpNumMultiply, "NumMultiply", 4},
      {kOpNumDivide, "NumDivide", 4}, {kOpNumEquals, "NumEquals", 4},     {kOpNumLess, "NumLess", 4},
      {kOpLogicalAnd, "LogicalAnd", 4}, {kOpLogicalOr, "LogicalOr", 4},   {kOpTextEquals, "TextEquals", 4},
      {kOpTextConcat, "TextConcat", 4}, {kOpTextLess, "TextLess", 4},     {kOpModulo, "Modulo", 5},
      {kOpAdd, "Add", 5},             {kOpLess, "Less", 5},               {kOpEquals, "Equals", 5},
      {kOpBitAnd, "BitAnd", 5},       {kOpBitOr, "BitOr", 5},             {kOpBitXor, "BitXor", 5},
      {kOpShiftLeft, "ShiftLeft", 5}, {kOpShiftRight, "ShiftRight", 5},   {kOpShiftRightUnsigned, "ShiftRightU", 5},
      {kOpIdentical, "Identical", 6}, {kOpGreater, "Greater", 6},         {kOpTextGreater, "TextGreater", 6},
  };
  static constexpr Op2 kCompare[] = {
      {kOpNumEquals, "NumEquals", 4}, {kOpNumLess, "NumLess", 4}, {kOpTextEquals, "TextEquals", 4},
      {kOpLess, "Less", 5},           {kOpEquals, "Equals", 5},   {kOpIdentical, "Identical", 6},
      {kOpGreater, "Greater", 6},
  };
  static constexpr Op2 kUnary[] = {
      {kOpLogicalNot, "LogicalNot", 4}, {kOpTruncate, "Truncate", 4},   {kOpTextLength, "TextLength", 4},
      {kOpIncrement, "Increment", 5},   {kOpDecrement, "Decrement", 5}, {kOpToNumber, "ToNumber", 5},
      {kOpToText, "ToText", 5},         {kOpTypeName, "TypeName", 5},   {kOpDuplicateTop, "DuplicateTop", 5},
      {kOpSwapTop, "SwapTop", 5},       {kOpDrop, "Drop", 4},
  };
  template <size_t N>
  const Op2& PickOp(const Op2 (&table)[N]) {
    for (;;) {
      const Op2& op = table[rng_.Below(N)];
      if (op.version <= version_) return op;
    }
  }

  // A value computed from pushes (or vo), maybe through an operation.
  void Expression() {
    if (version_ >= 5 && rng_.OneIn(6)) {
      PushNames({"vo"});
      Code(kOpReadVariable, "ReadVariable");
      if (rng_.OneIn(2)) PushValues(1);
    } else {
      PushValues(1 + static_cast<int>(rng_.Below(2)));
    }
    if (rng_.OneIn(2)) {
      const Op2& op = PickOp(kBinary);
      Code(op.code, op.name);
    }
  }

  void Condition() {
    PushValues(2);
    const Op2& op = PickOp(kCompare);
    Code(op.code, op.name);
    int nots = static_cast<int>(rng_.Below(3));
    for (int i = 0; i < nots; ++i) Code(kOpLogicalNot, "LogicalNot");
  }

  void Block(int depth, int maxStatements) {
    ++indent_;
    int n = static_cast<int>(rng_.Below(static_cast<uint32_t>(maxStatements) + 1));
    for (int i = 0; i < n; ++i) Statement(depth + 1);
    --indent_;
  }

  void Statement(int depth) {
    bool registers = version_ >= 5 && !noRegisters_;
    switch (rng_.Below(40)) {
      case 36:
      case 37:
        NameUpdate();
        break;
      case 38:
      case 39:
        if (depth < 2) {
          Loop(depth, [&] { Updates(); });
        } else {
          NameUpdate();
        }
        break;
      case 25:
      case 26:
      case 27:
      case 28:
      case 29:
      case 30:
      case 31:
      case 32:
      case 33:
      case 34:
      case 35:
        Unusual(depth);
        break;
      case 22:
      case 23:
      case 24:
        Arithmetic();
        break;
      case 0:
      case 1:
        PushValues(1 + static_cast<int>(rng_.Below(3)));
        break;
      case 2:
      case 3: {
        Expression();
        const Op2& op = PickOp(kBinary);
        Code(op.code, op.name);
        break;
      }
      case 4: {
        const Op2& op = PickOp(kUnary);
        Code(op.code, op.name);
        break;
      }
      case 5:
        if (registers) {
          auto r = static_cast<uint8_t>(rng_.Below(registerLimit_));
          a_.CopyToRegister(r);
          Note("CopyToRegister r" + std::to_string(r));
          if (rng_.OneIn(2)) Code(kOpDrop, "Drop");
        } else {
          Code(kOpDrop, "Drop");
        }
        break;
      case 6:
        if (registers) {
          // The register step: r = r + 1 (or - 1), maybe left on the stack.
          auto r = static_cast<uint8_t>(rng_.Below(registerLimit_));
          Push({tools::PushItem::Register(r)}, "r" + std::to_string(r));
          if (rng_.OneIn(2)) {
            Code(kOpIncrement, "Increment");
          } else {
            Code(kOpDecrement, "Decrement");
          }
          a_.CopyToRegister(r);
          Note("CopyToRegister r" + std::to_string(r));
          if (!rng_.OneIn(4)) Code(kOpDrop, "Drop");
        }
        break;
      case 7:
      case 8: {
        PushNames({VariableName()});
        Expression();
        Code(kOpWriteVariable, "WriteVariable");
        break;
      }
      case 9: {
        PushNames({rng_.OneIn(6) ? "V" + std::to_string(rng_.Below(4)) : VariableName()});
        Code(kOpReadVariable, "ReadVariable");
        break;
      }
      case 10:
        if (version_ >= 5) {
          PushNames({"o"});
          Code(kOpReadVariable, "ReadVariable");
          PushNames({"m" + std::to_string(rng_.Below(3))});
          if (rng_.OneIn(2)) {
            Expression();
            Code(kOpWriteMember, "WriteMember");
          } else {
            Code(kOpReadMember, "ReadMember");
          }
        }
        break;
      case 11:
        Code(kOpTrace, "Trace");
        break;
      case 12:
      case 13: {
        // if (cond) { body }
        Condition();
        Label skip = a_.NewLabel();
        a_.JumpIf(skip);
        Note("JumpIf " + LabelName(skip));
        Block(depth, 3);
        a_.Place(skip);
        Note(LabelName(skip) + ":");
        break;
      }
      case 14: {
        // if (cond) { a } else { b }
        Condition();
        Label other = a_.NewLabel();
        Label done = a_.NewLabel();
        a_.JumpIf(other);
        Note("JumpIf " + LabelName(other));
        Block(depth, 2);
        a_.Jump(done);
        Note("Jump " + LabelName(done));
        a_.Place(other);
        Note(LabelName(other) + ":");
        Block(depth, 2);
        a_.Place(done);
        Note(LabelName(done) + ":");
        break;
      }
      case 15:
      case 16:
        if (depth < 2) Loop(depth, [&] { Block(depth, 4); });
        break;
      case 17:
        if (functions_ > 0 && inFunction_ < 0) Call(functions_);
        else if (inFunction_ > 0) Call(inFunction_);
        break;
      case 18:
        if (version_ >= 7 && depth < 3) Try(depth);
        break;
      case 19:
        if (version_ >= 5 && depth < 3 && inFunction_ < 0) With(depth);
        break;
      case 20:
        if (version_ >= 5) {
          // A method call on o: o.m2 = f0 first when there is one.
          if (functions_ > 0 && inFunction_ < 0) {
            Push({S("o")}, "'o'");
            Code(kOpReadVariable, "ReadVariable");
            Push({S("m2"), S("f0")}, "'m2' 'f0'");
            Code(kOpReadVariable, "ReadVariable");
            Code(kOpWriteMember, "WriteMember");
          }
          PushValues(1);
          Push({I(1), S("o")}, "1 'o'");
          Code(kOpReadVariable, "ReadVariable");
          Push({S("m2")}, "'m2'");
          Code(kOpCallMember, "CallMember");
        }
        break;
      default:
        if (version_ >= 5) {
          // Increment of a variable: v = v + 1.
          PushNamePair(VariableName());
          Code(kOpReadVariable, "ReadVariable");
          Code(rng_.OneIn(2) ? kOpIncrement : kOpDecrement, "Step");
          Code(kOpWriteVariable, "WriteVariable");
        }
        break;
    }
  }

  // _root.createTextField("t", 5, 0, 0, 100, 20); t.variable = one of v0..v3:
  // reads of that variable then leave its binding on the stack.
  void BindField() {
    std::string name = "v" + std::to_string(rng_.Below(4));
    boundField_ = true;
    Push({I(20), I(100), I(0), I(0), I(5), S("t"), I(6), S("_root")}, "20 100 0 0 5 't' 6 '_root'");
    Code(kOpReadVariable, "ReadVariable");
    Push({S("createTextField")}, "'createTextField'");
    Code(kOpCallMember, "CallMember");
    Code(kOpDrop, "Drop");
    Push({S("t")}, "'t'");
    Code(kOpReadVariable, "ReadVariable");
    Push({S("variable"), tools::PushItem::String(name)}, "'variable' '" + name + "'");
    Code(kOpWriteMember, "WriteMember");
  }

  // Records that change what the fast roads may assume: a second constant
  // pool, registers past the file, skipped records, paths, deletes, globals
  // and locals that shadow, a variable a text field shows, a run past the
  // time limit, a branch out of the block.
  void Unusual(int depth) {
    static const char* const kPaths[] = {"_root.v0", "/:v1", "_level0:v2", "_root.o.m1", "V1", "_global.v3"};
    std::string name = "v" + std::to_string(rng_.Below(4));
    switch (rng_.Below(13)) {
      case 11:
      case 12: {
        // if (v) { ... }: the condition straight from a variable (maybe one
        // a text field shows), maybe negated.
        Push({tools::PushItem::String(name)}, "'" + name + "'");
        Code(kOpReadVariable, "ReadVariable");
        if (rng_.OneIn(2)) Code(kOpLogicalNot, "LogicalNot");
        Label skip = a_.NewLabel();
        a_.JumpIf(skip);
        Note("JumpIf " + LabelName(skip));
        Block(depth, 2);
        a_.Place(skip);
        Note(LabelName(skip) + ":");
        break;
      }
      case 0:
        if (version_ >= 5) StartPool({"m0", "v1", "abc", "-3"});
        break;
      case 1:
        if (version_ >= 5 && !noRegisters_) {
          static const uint8_t kFar[] = {4, 5, 7, 255};
          uint8_t r = kFar[rng_.Below(std::size(kFar))];
          if (rng_.OneIn(2)) {
            Push({tools::PushItem::Register(r)}, "r" + std::to_string(r));
          } else {
            a_.CopyToRegister(r);
            Note("CopyToRegister r" + std::to_string(r));
            if (rng_.OneIn(2)) Code(kOpDrop, "Drop");
          }
        }
        break;
      case 2: {
        auto frame = static_cast<uint16_t>(rng_.Below(3) * 5);
        a_.IfFrameLoaded(frame, 1);
        Note("IfFrameLoaded " + std::to_string(frame) + " skip 1");
        PushValues(1);
        break;
      }
      case 3: {
        const char* path = kPaths[rng_.Below(version_ >= 6 ? 6 : 5)];
        Push({S(path)}, std::string("'") + path + "'");
        if (rng_.OneIn(2)) {
          Code(kOpReadVariable, "ReadVariable");
        } else {
          Expression();
          Code(kOpWriteVariable, "WriteVariable");
        }
        break;
      }
      case 4:
        if (version_ >= 5) {
          Push({tools::PushItem::String(name)}, "'" + name + "'");
          Code(kOpDeleteVariable, "DeleteVariable");
        }
        break;
      case 5:
        if (version_ >= 6) {
          Push({S("_global")}, "'_global'");
          Code(kOpReadVariable, "ReadVariable");
          Push({tools::PushItem::String(name)}, "'" + name + "'");
          Expression();
          Code(kOpWriteMember, "WriteMember");
        }
        break;
      case 6:
        if (version_ >= 5) {
          Push({tools::PushItem::String(name)}, "'" + name + "'");
          if (rng_.OneIn(2)) {
            Expression();
            Code(kOpDeclareLocalValue, "DeclareLocalValue");
          } else {
            Code(kOpDeclareLocal, "DeclareLocal");
          }
        }
        break;
      case 7:
        if (version_ >= 6 && depth == 0 && inFunction_ < 0 && !boundField_) BindField();
        break;
      case 8:
        if (version_ >= 5 && depth == 0 && inFunction_ < 0 && !noRegisters_ && !longLoop_ && rng_.OneIn(2)) {
          // Many rounds: the script stops at the time limit (its first
          // check), the same action in both roads, as v3 shows.
          longLoop_ = true;
          Push({I(0)}, "0");
          a_.CopyToRegister(3);
          Note("CopyToRegister r3");
          Code(kOpDrop, "Drop");
          Label top = a_.NewLabel();
          a_.Place(top);
          Note(LabelName(top) + ":");
          Push({S("v3"), tools::PushItem::Register(3)}, "'v3' r3");
          Code(kOpWriteVariable, "WriteVariable");
          Push({tools::PushItem::Register(3)}, "r3");
          Code(kOpIncrement, "Increment");
          a_.CopyToRegister(3);
          Note("CopyToRegister r3");
          Code(kOpDrop, "Drop");
          Push({tools::PushItem::Register(3), I(40000)}, "r3 40000");
          Code(kOpLess, "Less");
          a_.JumpIf(top);
          Note("JumpIf " + LabelName(top));
        }
        break;
      case 9:
        if (depth > 0 && rng_.OneIn(3)) {
          // A branch far past the end of the block ends it.
          a_.Record(kOpJump, {0xF0, 0x7F});
          Note("Jump +32752 (out of the block)");
        }
        break;
      default:
        // Values of a variable the text field may show, read and used.
        Push({tools::PushItem::String(name)}, "'" + name + "'");
        Code(kOpReadVariable, "ReadVariable");
        if (rng_.OneIn(2)) {
          NumberOperand();
          const Op2& op = PickOp(kBinary);
          Code(op.code, op.name);
        } else if (version_ >= 5 && !noRegisters_) {
          // Into a register, then the variable changes: the register keeps
          // the value it got.
          auto r = static_cast<uint8_t>(rng_.Below(registerLimit_));
          a_.CopyToRegister(r);
          Note("CopyToRegister r" + std::to_string(r));
          if (rng_.OneIn(2)) {
            Code(kOpDrop, "Drop");
            Push({tools::PushItem::String(name)}, "'" + name + "'");
            Expression();
            Code(kOpWriteVariable, "WriteVariable");
            Push({tools::PushItem::Register(r)}, "r" + std::to_string(r));
          }
        }
        break;
    }
  }

  // An integer or register operand, as the fused operations take them.
  void NumberOperand() {
    static const int32_t kSmall[] = {0, 1, -1, 2, 3, -5, 5, 7, -7, 100, kMaxInlineInt, kMinInlineInt, 0x4000,
                                     -0x4000, 0x10000};
    bool registers = version_ >= 5 && !noRegisters_;
    if (registers && rng_.OneIn(2)) {
      auto r = static_cast<uint8_t>(rng_.Below(registerLimit_));
      Push({tools::PushItem::Register(r)}, "r" + std::to_string(r));
    } else if (rng_.OneIn(8)) {
      std::string text;
      Push({Value(&text)}, text);
    } else {
      int32_t n = kSmall[rng_.Below(std::size(kSmall))];
      Push({I(n)}, "i" + std::to_string(n));
    }
  }

  // A chain of arithmetic on integers and registers, maybe stored.
  void Arithmetic() {
    static const Op2 kArith[] = {{kOpNumAdd, "NumAdd", 4},       {kOpNumSubtract, "NumSubtract", 4},
                                 {kOpNumMultiply, "NumMultiply", 4}, {kOpNumDivide, "NumDivide", 4},
                                 {kOpModulo, "Modulo", 5},         {kOpAdd, "Add", 5},
                                 {kOpLess, "Less", 5},             {kOpNumLess, "NumLess", 4},
                                 {kOpGreater, "Greater", 6},       {kOpEquals, "Equals", 5},
                                 {kOpIdentical, "Identical", 6},   {kOpIncrement, "Increment", 5},
                                 {kOpDecrement, "Decrement", 5}};
    NumberOperand();
    int n = 1 + static_cast<int>(rng_.Below(4));
    for (int i = 0; i < n; ++i) {
      const Op2& op = PickOp(kArith);
      if (op.code != kOpIncrement && op.code != kOpDecrement) NumberOperand();
      Code(op.code, op.name);
    }
    bool registers = version_ >= 5 && !noRegisters_;
    if (registers && !rng_.OneIn(3)) {
      auto r = static_cast<uint8_t>(rng_.Below(registerLimit_));
      a_.CopyToRegister(r);
      Note("CopyToRegister r" + std::to_string(r));
      if (!rng_.OneIn(3)) Code(kOpDrop, "Drop");
    }
  }

  // A counted loop, with the test at the bottom or at the top.
  template <class Body>
  void Loop(int depth, Body body) {
    int rounds = 1 + static_cast<int>(rng_.Below(6));
    bool useRegister = version_ >= 5 && depth == 0 && !noRegisters_;
    std::string counter = "n" + std::to_string(depth);
    auto pushCounter = [&] {
      if (useRegister) {
        Push({tools::PushItem::Register(3)}, "r3");
      } else {
        Push({tools::PushItem::String(counter)}, "'" + counter + "'");
        Code(kOpReadVariable, "ReadVariable");
      }
    };
    auto setCounter = [&](bool step) {
      if (useRegister) {
        if (step) {
          Push({tools::PushItem::Register(3)}, "r3");
          if (rng_.OneIn(2)) {
            Code(kOpIncrement, "Increment");
          } else {
            Push({I(1)}, "1");
            Code(kOpAdd, "Add");
          }
        } else {
          Push({I(0)}, "0");
        }
        a_.CopyToRegister(3);
        Note("CopyToRegister r3");
        Code(kOpDrop, "Drop");
      } else {
        Push({tools::PushItem::String(counter)}, "'" + counter + "'");
        if (step) {
          pushCounter();
          Push({I(1)}, "1");
          Code(kOpNumAdd, "NumAdd");
        } else {
          Push({I(0)}, "0");
        }
        Code(kOpWriteVariable, "WriteVariable");
      }
    };
    auto compare = [&] {
      pushCounter();
      Push({I(rounds)}, std::to_string(rounds));
      Code(version_ >= 5 ? kOpLess : kOpNumLess, "Less");
    };
    setCounter(false);
    Label top = a_.NewLabel();
    a_.Place(top);
    Note(LabelName(top) + ":");
    if (rng_.OneIn(2)) {
      body();
      setCounter(true);
      compare();
      a_.JumpIf(top);
      Note("JumpIf " + LabelName(top));
    } else {
      Label out = a_.NewLabel();
      compare();
      Code(kOpLogicalNot, "LogicalNot");
      a_.JumpIf(out);
      Note("JumpIf " + LabelName(out));
      body();
      setCounter(true);
      a_.Jump(top);
      Note("Jump " + LabelName(top));
      a_.Place(out);
      Note(LabelName(out) + ":");
    }
  }

  void DefineFunction(int f) {
    std::string name = "f" + std::to_string(f);
    bool extended = version_ >= 7 && rng_.OneIn(2);
    inFunction_ = f;
    if (extended) {
      // Some of this, arguments, _root and _global preloaded into the
      // registers from 1 on; the parameters in registers 5 and 6.
      static const uint16_t kFlags[] = {kPreloadThis, kPreloadArguments, kPreloadRoot, kPreloadGlobal,
                                        kSuppressSuper, kSuppressThis | kSuppressArguments};
      uint16_t flags = 0;
      for (uint16_t flag : kFlags) {
        if (rng_.OneIn(3)) flags |= flag;
      }
      if ((flags & kSuppressThis) != 0) flags &= static_cast<uint16_t>(~(kPreloadThis | kPreloadArguments));
      a_.BeginFunctionEx(name, 8, flags, {{"a", 5}, {"b", 6}});
      Note("function2 " + name + "(r5=a, r6=b) regs 8 flags " + std::to_string(flags));
      registerLimit_ = 8;
    } else {
      a_.BeginFunction(name, {"a", "b"});
      Note("function " + name + "(a, b)");
      noRegisters_ = true;
    }
    ++indent_;
    if (!extended) {
      Push({S("a")}, "'a'");
      Code(kOpReadVariable, "ReadVariable");
      Push({S("b")}, "'b'");
      Code(kOpReadVariable, "ReadVariable");
      Code(kOpAdd, "Add");
      Code(kOpTrace, "Trace");
      if (rng_.OneIn(2)) {
        Push({S("arguments")}, "'arguments'");
        Code(kOpReadVariable, "ReadVariable");
        Push({S("length")}, "'length'");
        Code(kOpReadMember, "ReadMember");
        Code(kOpTrace, "Trace");
      }
    }
    int n = static_cast<int>(rng_.Below(4));
    for (int i = 0; i < n; ++i) Statement(2);
    Expression();
    Code(kOpReturn, "Return");
    --indent_;
    a_.EndFunction();
    Note("end " + name);
    inFunction_ = -1;
    registerLimit_ = 3;
    noRegisters_ = false;
  }

  // Calls one of the first `below` functions with two arguments.
  void Call(int below) {
    std::string name = "f" + std::to_string(rng_.Below(static_cast<uint32_t>(below)));
    int args = static_cast<int>(rng_.Below(4));
    if (args > 0) PushValues(args);
    Push({I(args), tools::PushItem::String(name)}, std::to_string(args) + " '" + name + "'");
    Code(kOpCallNamed, "CallNamed");
  }

  void Try(int depth) {
    bool hasFinally = rng_.OneIn(2);
    a_.BeginTry(true, hasFinally, "e");
    Note(std::string("try (catch e") + (hasFinally ? ", finally)" : ")"));
    Block(depth, 2);
    if (rng_.OneIn(2)) {
      PushValues(1);
      Code(kOpThrow, "Throw");
    }
    a_.Catch();
    Note("catch");
    Push({S("e")}, "'e'");
    Code(kOpReadVariable, "ReadVariable");
    Code(kOpTrace, "Trace");
    Block(depth, 1);
    if (hasFinally) {
      a_.Finally();
      Note("finally");
      Push({S("fin")}, "'fin'");
      Code(kOpTrace, "Trace");
    }
    a_.EndTry();
    Note("end try");
  }

  void With(int depth) {
    Push({S("o")}, "'o'");
    Code(kOpReadVariable, "ReadVariable");
    a_.BeginWith();
    Note("with");
    ++indent_;
    int n = 1 + static_cast<int>(rng_.Below(3));
    for (int i = 0; i < n; ++i) {
      // Names that o may hold (m0..m2) and that it does not (v0..).
      std::string name = rng_.OneIn(2) ? "m" + std::to_string(rng_.Below(3)) : "v" + std::to_string(rng_.Below(4));
      Push({tools::PushItem::String(name)}, "'" + name + "'");
      if (rng_.OneIn(2)) {
        Code(kOpReadVariable, "ReadVariable");
      } else {
        Expression();
        Code(kOpWriteVariable, "WriteVariable");
      }
    }
    Block(depth, 1);
    --indent_;
    a_.EndWith();
    Note("end with");
  }

  // A constant pool, in force for the names pushed after it.
  void StartPool(const std::vector<std::string>& names) {
    a_.ConstantPool(names);
    std::string text;
    for (const std::string& n : names) text += " " + n;
    Note("pool" + text);
    pool_ = true;
    poolNames_ = names;
  }

  // Names pushed as compilers push them: from the constant pool when it
  // holds them (interned names, which the kept answers of the fast roads
  // need), now and then as strings.
  void PushNames(const std::vector<std::string>& names) {
    std::vector<tools::PushItem> items;
    std::string text;
    for (const std::string& name : names) {
      auto found = std::find(poolNames_.begin(), poolNames_.end(), name);
      if (found != poolNames_.end() && !rng_.OneIn(4)) {
        items.push_back(tools::PushItem::Constant(static_cast<uint16_t>(found - poolNames_.begin())));
        text += " c:" + name;
      } else {
        items.push_back(S(name));
        text += " '" + name + "'";
      }
    }
    Push(items, text.substr(1));
  }

  // One push of a name twice, both the same kind (x = x op y begins so).
  void PushNamePair(const std::string& name) {
    if (std::find(poolNames_.begin(), poolNames_.end(), name) != poolNames_.end() && !rng_.OneIn(4)) {
      auto index = static_cast<uint16_t>(std::find(poolNames_.begin(), poolNames_.end(), name) - poolNames_.begin());
      Push({tools::PushItem::Constant(index), tools::PushItem::Constant(index)}, "c:" + name + " c:" + name);
    } else {
      Push({S(name), S(name)}, "'" + name + "' '" + name + "'");
    }
  }

  // v0..v3, x or 12: variables the statements share.
  std::string VariableName() {
    static const char* const kNames[] = {"v0", "v1", "v2", "v3", "x", "12"};
    return kNames[rng_.Below(std::size(kNames))];
  }

  // vo = {valueOf: function () { trace("vo"); return <value>; }}
  void DefineValueOf() {
    static const char* const kResults[] = {"i7", "d2.5", "d-0", "'12'", "' 3 '", "NaN", "i-268435456"};
    const uint32_t pick = rng_.Below(std::size(kResults));
    PushNames({"vo", "valueOf"});
    const tools::PushItem results[] = {I(7), tools::PushItem::Double(2.5), tools::PushItem::Double(-0.0), S("12"),
                                       S(" 3 "), tools::PushItem::Double(std::numeric_limits<double>::quiet_NaN()),
                                       I(kMinInlineInt)};
    FinishValueOfObject("vo", results[pick], kResults[pick]);
  }

  // A loop's body of updates of variables and of o's members, now and then
  // a variable or member given a value of another kind.
  void Updates() {
    ++indent_;
    int n = 1 + static_cast<int>(rng_.Below(4));
    for (int i = 0; i < n; ++i) {
      uint32_t pick = rng_.Below(10);
      if (pick < 6) {
        NameUpdate();
      } else if (pick < 8 && version_ >= 5) {
        MemberUpdate();
      } else {
        PushNames({VariableName()});
        Expression();
        Code(kOpWriteVariable, "WriteVariable");
      }
    }
    --indent_;
  }

  // The operand of an update: a variable or vo by name, a register or a push.
  void UpdateOperand() {
    switch (rng_.Below(3)) {
      case 0:
        PushNames({version_ >= 5 && rng_.OneIn(4) ? std::string("vo") : VariableName()});
        Code(kOpReadVariable, "ReadVariable");
        break;
      case 1:
        if (version_ >= 5 && !noRegisters_) {
          auto r = static_cast<uint8_t>(rng_.Below(registerLimit_));
          Push({tools::PushItem::Register(r)}, "r" + std::to_string(r));
          break;
        }
        [[fallthrough]];
      default:
        PushValues(1);
    }
  }

  // o.m = o.m op y, or o.m = y: members through the kept answers of their sites.
  void MemberUpdate() {
    static const Op2 kOps[] = {{kOpAdd, "Add", 5}, {kOpNumSubtract, "NumSubtract", 4},
                               {kOpNumMultiply, "NumMultiply", 4}};
    std::string member = "m" + std::to_string(rng_.Below(3));
    PushNames({"o"});
    Code(kOpReadVariable, "ReadVariable");
    PushNames({member});
    if (rng_.OneIn(3)) {
      UpdateOperand();
    } else {
      PushNames({"o"});
      Code(kOpReadVariable, "ReadVariable");
      PushNames({member});
      Code(kOpReadMember, "ReadMember");
      UpdateOperand();
      const Op2& op = PickOp(kOps);
      Code(op.code, op.name);
    }
    Code(kOpWriteMember, "WriteMember");
  }

  // x = x op y as compilers write it: the fused update of the stretch, on
  // variables and operands of every kind (numbers at their boundaries, NaN,
  // texts that convert, vo), by name, pushed or from a register.
  void NameUpdate() {
    static const Op2 kOps[] = {{kOpNumAdd, "NumAdd", 4}, {kOpNumSubtract, "NumSubtract", 4},
                               {kOpNumMultiply, "NumMultiply", 4}, {kOpAdd, "Add", 5},
                               {kOpIncrement, "Increment", 5}, {kOpDecrement, "Decrement", 5}};
    PushNamePair(VariableName());
    Code(kOpReadVariable, "ReadVariable");
    const Op2& op = PickOp(kOps);
    if (op.code != kOpIncrement && op.code != kOpDecrement) UpdateOperand();
    Code(op.code, op.name);
    Code(kOpWriteVariable, "WriteVariable");
  }

  bool pool_ = false;
  std::vector<std::string> poolNames_;
  int functions_ = 0;
  int inFunction_ = -1;
  uint32_t registerLimit_ = 3;  // register 3 counts loops
  bool noRegisters_ = false;
  bool boundField_ = false;
  bool longLoop_ = false;
};

// The block as hex, sixteen bytes a line.
inline std::string HexDump(const tools::Bytes& block) {
  std::string out;
  char buf[4];
  for (size_t i = 0; i < block.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%02x", block[i]);
    out += buf;
    out += (i % 16 == 15) ? "\n" : " ";
  }
  return out;
}

}  // namespace vxm::test
