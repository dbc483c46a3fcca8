/*
 * Builds action bytecode in one growing byte buffer: codes below 0x80 are single bytes, the others
 * carry a 16-bit operand length and then their operands. Sizes and jump distances that are not yet
 * known are written as zeros and patched later. Bodies (function, try, with) go on one stack and
 * must be closed innermost first, which fills in their sizes; branches wait until Finish, when
 * label positions are known. Wrong use aborts the process with a message, so the chained calls
 * have no error to return.
 */
#include "tools/lib/action_assembler.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/bytecode/action_codes.h"

namespace vxm::tools {

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "action assembler: %s\n", what);
  std::abort();
}

// Low byte first: 0x1234 becomes 34 12. Higher bits of v are dropped.
void AppendU16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}

void AppendU32(Bytes& b, uint32_t v) {
  AppendU16(b, v & 0xFFFF);
  AppendU16(b, v >> 16);
}

// No length is written; the zero byte alone marks the end, so an empty string still takes one
// byte.
void AppendString(Bytes& b, std::string_view s) {
  b.insert(b.end(), s.begin(), s.end());
  b.push_back(0);
}

// Overwrites two bytes that are already there. The buffer keeps its length, so label positions,
// fixups and open bodies recorded earlier stay valid.
void PatchU16(Bytes& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// Guards every 16-bit size and count that could grow too large: 65535 passes, 65536 aborts instead
// of wrapping to 0.
uint16_t Size16(size_t n) {
  if (n > 0xFFFF) Fail("body larger than 65535 bytes");
  return static_cast<uint16_t>(n);
}

}  // namespace

PushItem PushItem::String(std::string_view text) {
  PushItem item{0, {}};
  AppendString(item.payload, text);
  return item;
}

PushItem PushItem::Float(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  PushItem item{1, {}};
  AppendU32(item.payload, bits);
  return item;
}

PushItem PushItem::Null() { return PushItem{2, {}}; }
PushItem PushItem::Undefined() { return PushItem{3, {}}; }
PushItem PushItem::Register(uint8_t number) { return PushItem{4, {number}}; }
PushItem PushItem::Boolean(bool b) { return PushItem{5, {static_cast<uint8_t>(b ? 1 : 0)}}; }

PushItem PushItem::Double(double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, 8);
  PushItem item{6, {}};
  AppendU32(item.payload, static_cast<uint32_t>(bits >> 32));
  AppendU32(item.payload, static_cast<uint32_t>(bits));
  return item;
}

PushItem PushItem::Integer(int32_t n) {
  PushItem item{7, {}};
  AppendU32(item.payload, static_cast<uint32_t>(n));
  return item;
}

// Picks the shorter form when the index fits one byte: 255 gives type 8 with FF, 256 gives type 9
// with 00 01. Constant16 called directly gives the wide form for small indexes too.
PushItem PushItem::Constant(uint16_t index) {
  if (index < 256) return PushItem{8, {static_cast<uint8_t>(index)}};
  return Constant16(index);
}

PushItem PushItem::Constant16(uint16_t index) {
  PushItem item{9, {}};
  AppendU16(item.payload, index);
  return item;
}

PushItem PushItem::Raw(uint8_t type, Bytes payload) { return PushItem{type, std::move(payload)}; }

// A code from 0x80 up must have a length field even without operands, so it becomes a record of
// length 0 (three bytes).
ActionAssembler& ActionAssembler::Op(uint8_t code) {
  if (code >= 0x80) return Record(code, {});
  out_.push_back(code);
  return *this;
}

ActionAssembler& ActionAssembler::Op(std::string_view name) {
  // The view need not end in a zero byte, but c_str() of a copy does.
  std::string text(name);
  int code = ActionCodeFromName(text.c_str());
  if (code < 0) Fail("unknown opcode name");
  return Op(static_cast<uint8_t>(code));
}

// The length counts the operands only, not the code or the length field itself. Codes below 0x80
// have no length field, so operands on them are refused.
ActionAssembler& ActionAssembler::Record(uint8_t code, const Bytes& operands) {
  if (code < 0x80) Fail("operands on a code below 0x80");
  out_.push_back(code);
  AppendU16(out_, Size16(operands.size()));
  out_.insert(out_.end(), operands.begin(), operands.end());
  return *this;
}

// Puts all items into one record, each as its type byte and payload. No item count is written; the
// record length bounds the list.
ActionAssembler& ActionAssembler::Push(const std::vector<PushItem>& items) {
  Bytes operands;
  for (const PushItem& item : items) {
    operands.push_back(item.type);
    operands.insert(operands.end(), item.payload.begin(), item.payload.end());
  }
  return Record(0x96, operands);
}

// The string count comes first, then the strings in order. {"a", "bc"} gives operands 02 00 61 00
// 62 63 00.
ActionAssembler& ActionAssembler::ConstantPool(const std::vector<std::string>& strings) {
  Bytes operands;
  AppendU16(operands, Size16(strings.size()));
  for (const std::string& s : strings) AppendString(operands, s);
  return Record(0x88, operands);
}

ActionAssembler& ActionAssembler::CopyToRegister(uint8_t number) { return Record(0x87, {number}); }

ActionAssembler& ActionAssembler::GotoFrame(uint16_t frame) {
  Bytes operands;
  AppendU16(operands, frame);
  return Record(0x81, operands);
}

ActionAssembler& ActionAssembler::OpenUrl(std::string_view url, std::string_view window) {
  Bytes operands;
  AppendString(operands, url);
  AppendString(operands, window);
  return Record(0x83, operands);
}

ActionAssembler& ActionAssembler::IfFrameLoaded(uint16_t frame, uint8_t skipCount) {
  Bytes operands;
  AppendU16(operands, frame);
  operands.push_back(skipCount);
  return Record(0x8A, operands);
}

ActionAssembler& ActionAssembler::IfFrameLoadedFromStack(uint8_t skipCount) {
  return Record(0x8D, {skipCount});
}

ActionAssembler& ActionAssembler::SetTarget(std::string_view path) {
  Bytes operands;
  AppendString(operands, path);
  return Record(0x8B, operands);
}

ActionAssembler& ActionAssembler::GotoNamedFrame(std::string_view label) {
  Bytes operands;
  AppendString(operands, label);
  return Record(0x8C, operands);
}

ActionAssembler& ActionAssembler::OpenUrlFromStack(uint8_t flags) { return Record(0x9A, {flags}); }

// A negative bias means none: its flag bit stays clear and no field follows. Zero is still
// written: play with bias 0 gives 03 00 00, while play with bias -1 gives just 01.
ActionAssembler& ActionAssembler::GotoFrameFromStack(bool play, int bias) {
  Bytes operands{static_cast<uint8_t>((play ? 1 : 0) | (bias >= 0 ? 2 : 0))};
  if (bias >= 0) AppendU16(operands, static_cast<uint32_t>(bias));
  return Record(0x9F, operands);
}

// A label is an index into labels_; -1 marks it as not yet placed. Branches may name it before
// Place is called.
ActionAssembler::Label ActionAssembler::NewLabel() {
  labels_.push_back(-1);
  return static_cast<Label>(labels_.size() - 1);
}

ActionAssembler& ActionAssembler::Place(Label label) {
  if (label < 0 || static_cast<size_t>(label) >= labels_.size()) Fail("unknown label");
  labels_[label] = static_cast<int64_t>(out_.size());
  return *this;
}

// Notes where the two zero bytes lie and where the record ends, since the distance counts from the
// end. For a branch at position 0, the field is at 3 and the origin is 5.
ActionAssembler& ActionAssembler::Branch(uint8_t code, Label target) {
  Record(code, {0, 0});
  fixups_.push_back({out_.size() - 2, out_.size(), target});
  return *this;
}

ActionAssembler& ActionAssembler::Jump(Label target) { return Branch(0x99, target); }
ActionAssembler& ActionAssembler::JumpIf(Label target) { return Branch(0x9D, target); }

ActionAssembler& ActionAssembler::BeginFunction(std::string_view name,
                                                const std::vector<std::string>& params) {
  Bytes operands;
  AppendString(operands, name);
  AppendU16(operands, Size16(params.size()));
  for (const std::string& p : params) AppendString(operands, p);
  // The body size must be the last operand, because the field is found again as the last two bytes
  // of the record. The body follows the record and is not part of its length.
  AppendU16(operands, 0);
  Record(0x9B, operands);
  open_.push_back(Open{0, out_.size() - 2, out_.size()});
  return *this;
}

ActionAssembler& ActionAssembler::BeginFunctionEx(std::string_view name, uint8_t registerCount,
                                                  uint16_t flags,
                                                  const std::vector<FunctionParam>& params) {
  Bytes operands;
  AppendString(operands, name);
  AppendU16(operands, Size16(params.size()));
  operands.push_back(registerCount);
  AppendU16(operands, flags);
  for (const FunctionParam& p : params) {
    operands.push_back(p.reg);
    AppendString(operands, p.name);
  }
  AppendU16(operands, 0);
  Record(0x8E, operands);
  // Same kind as BeginFunction, so EndFunction closes both forms.
  open_.push_back(Open{0, out_.size() - 2, out_.size()});
  return *this;
}

ActionAssembler& ActionAssembler::EndFunction() {
  if (open_.empty() || open_.back().kind != 0) Fail("EndFunction without BeginFunction");
  PatchU16(out_, open_.back().sizeField, Size16(out_.size() - open_.back().start));
  open_.pop_back();
  return *this;
}

// Reserves three 16-bit sizes, for the try, catch and finally bodies, between the flags and the
// tail. The flags are written as given; hasCatch and hasFinally steer the later order checks.
ActionAssembler& ActionAssembler::BeginTryWith(uint8_t flags, const Bytes& tail, bool hasCatch,
                                               bool hasFinally) {
  Bytes operands{flags};
  AppendU16(operands, 0);
  AppendU16(operands, 0);
  AppendU16(operands, 0);
  operands.insert(operands.end(), tail.begin(), tail.end());
  Record(0x8F, operands);
  Open open{1, 0, out_.size()};
  // Steps back over the operands and past the flags byte. With a one-byte tail and the record at
  // 0, the operands are 8 bytes and the buffer 11, so the size fields start at 11 - 8 + 1 = 4.
  open.tryFields = out_.size() - operands.size() + 1;
  open.stageStart = out_.size();
  open.hasCatch = hasCatch;
  open.hasFinally = hasFinally;
  open_.push_back(open);
  return *this;
}

ActionAssembler& ActionAssembler::BeginTry(bool hasCatch, bool hasFinally,
                                           std::string_view catchName) {
  Bytes tail;
  AppendString(tail, catchName);
  uint8_t flags = static_cast<uint8_t>((hasCatch ? 1 : 0) | (hasFinally ? 2 : 0));
  return BeginTryWith(flags, tail, hasCatch, hasFinally);
}

ActionAssembler& ActionAssembler::BeginTryRegister(bool hasCatch, bool hasFinally,
                                                   uint8_t catchRegister) {
  uint8_t flags = static_cast<uint8_t>((hasCatch ? 1 : 0) | (hasFinally ? 2 : 0) | 4);
  return BeginTryWith(flags, {catchRegister}, hasCatch, hasFinally);
}

// Stores the size of the body just ended in the field of the current stage (0 try, 1 catch, 2
// finally), then starts measuring the next. Callers must change stage only after this call, or the
// size lands in the wrong field.
void ActionAssembler::CloseTryStage() {
  Open& open = open_.back();
  PatchU16(out_, open.tryFields + 2 * static_cast<size_t>(open.stage),
           Size16(out_.size() - open.stageStart));
  open.stageStart = out_.size();
}

ActionAssembler& ActionAssembler::Catch() {
  if (open_.empty() || open_.back().kind != 1 || open_.back().stage != 0 ||
      !open_.back().hasCatch) {
    Fail("Catch outside a try with a catch");
  }
  CloseTryStage();
  open_.back().stage = 1;
  return *this;
}

// Without a catch the stage goes straight from 0 to 2, and the catch size keeps its reserved 0.
ActionAssembler& ActionAssembler::Finally() {
  if (open_.empty() || open_.back().kind != 1 || open_.back().stage == 2 ||
      !open_.back().hasFinally) {
    Fail("Finally outside a try with a finally");
  }
  if (open_.back().stage == 0 && open_.back().hasCatch) Fail("Finally before Catch");
  CloseTryStage();
  open_.back().stage = 2;
  return *this;
}

ActionAssembler& ActionAssembler::EndTry() {
  if (open_.empty() || open_.back().kind != 1) Fail("EndTry without BeginTry");
  Open& open = open_.back();
  // The last body announced at the start must have been reached: a try with both parts has to be
  // in stage 2 here, one with only a catch in stage 1.
  int expected = open.hasFinally ? 2 : (open.hasCatch ? 1 : 0);
  if (open.stage != expected) Fail("try closed before its catch or finally");
  CloseTryStage();
  open_.pop_back();
  return *this;
}

ActionAssembler& ActionAssembler::BeginWith() {
  Record(0x94, {0, 0});
  open_.push_back(Open{2, out_.size() - 2, out_.size()});
  return *this;
}

ActionAssembler& ActionAssembler::EndWith() {
  if (open_.empty() || open_.back().kind != 2) Fail("EndWith without BeginWith");
  PatchU16(out_, open_.back().sizeField, Size16(out_.size() - open_.back().start));
  open_.pop_back();
  return *this;
}

// The bytes go in unchecked, but they count towards open body sizes and branch distances like any
// others.
ActionAssembler& ActionAssembler::Raw(const Bytes& bytes) {
  out_.insert(out_.end(), bytes.begin(), bytes.end());
  return *this;
}

// Resolves the branches once all positions are final. An unplaced label is an error only if a
// branch uses it.
Bytes ActionAssembler::Finish() {
  if (!open_.empty()) Fail("a body is left open");
  for (const Fixup& f : fixups_) {
    if (f.label < 0 || static_cast<size_t>(f.label) >= labels_.size() || labels_[f.label] < 0) {
      Fail("branch to an unplaced label");
    }
    // Backward branches come out negative: a branch at 0 to a label at 0 gives 0 - 5 = -5, stored
    // as FB FF.
    int64_t offset = labels_[f.label] - static_cast<int64_t>(f.origin);
    if (offset < -32768 || offset > 32767) Fail("branch out of range");
    PatchU16(out_, f.at, static_cast<uint32_t>(offset) & 0xFFFF);
  }
  return out_;
}

}  // namespace vxm::tools
