// Decoding of action bytecode: records with their extents, bounded operand
// reads, push entries, and the operands of function definitions, try, the
// URL and goto-from-stack records. Nothing here reads past a block.
#pragma once

#include <cstdint>

namespace vxm {

// One decoded record. Operands never extend past the block: a length field
// that claims more is cut at the block end and `truncated` is set.
struct DecodedAction {
  uint8_t code = 0;
  const uint8_t* operands = nullptr;  // null for codes below 0x80
  uint32_t operandLength = 0;         // bytes available to the operands
  uint32_t offset = 0;                // of the opcode within the block
  uint32_t next = 0;                  // offset of the next record
  bool truncated = false;             // length field or operands cut at the end
};

// Decodes the record at offset within block [0, blockLength). Returns false
// when offset is at or past the end (no record there).
inline bool DecodeActionRecord(const uint8_t* block, uint32_t blockLength, uint32_t offset,
                               DecodedAction* out) {
  *out = DecodedAction{};
  if (block == nullptr || offset >= blockLength) return false;
  out->offset = offset;
  out->code = block[offset];
  uint32_t at = offset + 1;
  if (out->code < 0x80) {
    out->next = at;
    return true;
  }
  if (blockLength - at < 2) {
    out->operands = block + blockLength;
    out->next = blockLength;
    out->truncated = true;
    return true;
  }
  uint32_t length = block[at] | (uint32_t{block[at + 1]} << 8);
  at += 2;
  out->operands = block + at;
  uint32_t available = blockLength - at;
  if (length > available) {
    out->operandLength = available;
    out->next = blockLength;
    out->truncated = true;
  } else {
    out->operandLength = length;
    out->next = at + length;
  }
  return true;
}

// Bounded little-endian reader over operand bytes: reads past the end give
// zeros and set `overrun`, which callers check once per unit.
class OperandReader {
 public:
  OperandReader(const uint8_t* data, uint32_t length) : data_(data), length_(length) {}
  uint8_t U8() {
    if (pos_ >= length_) {
      overrun_ = true;
      return 0;
    }
    return data_[pos_++];
  }
  uint16_t U16() {
    uint32_t lo = U8();
    uint32_t hi = U8();
    return static_cast<uint16_t>(lo | (hi << 8));
  }
  int16_t S16() { return static_cast<int16_t>(U16()); }
  uint32_t U32() {
    uint32_t lo = U16();
    uint32_t hi = U16();
    return lo | (hi << 16);
  }
  // A NUL-terminated string that ends inside the bytes: its start, or null
  // (overrun set, the reader at the end) when no NUL follows.
  const char* String(uint32_t* length = nullptr);
  void Skip(uint32_t n);
  uint32_t position() const { return pos_; }
  uint32_t remaining() const { return length_ - pos_; }
  bool AtEnd() const { return pos_ >= length_; }
  bool overrun() const { return overrun_; }
  const uint8_t* current() const { return data_ + pos_; }

 private:
  const uint8_t* data_;
  uint32_t length_;
  uint32_t pos_ = 0;
  bool overrun_ = false;
};

// Type bytes of push entries.
enum PushType : uint8_t {
  kPushString = 0,
  kPushFloat = 1,
  kPushNull = 2,
  kPushUndefined = 3,
  kPushRegister = 4,
  kPushBoolean = 5,
  kPushDouble = 6,
  kPushInteger = 7,
  kPushConstant8 = 8,
  kPushConstant16 = 9,
};

struct PushEntry {
  uint8_t type = 0;
  bool valid = false;       // false: an unknown type byte (one byte, pushes nothing)
  const char* text = nullptr;  // kPushString
  double number = 0;        // kPushFloat, kPushDouble, kPushInteger
  uint32_t index = 0;       // register or constant index; boolean byte
};

// Decodes the next entry; false when the reader is at its end or the entry's
// payload runs past the operands (nothing is pushed for it then).
bool DecodePushEntry(OperandReader& reader, PushEntry* out);

// Operands of OpDefineFunction (extended = false) and OpDefineFunctionEx.
struct FunctionDefinition {
  const char* name = nullptr;
  uint16_t paramCount = 0;
  uint8_t registerCount = 0;  // extended form only
  uint16_t flags = 0;         // extended form only
  const uint8_t* params = nullptr;  // first parameter entry inside the operands
  uint16_t bodySize = 0;      // as recorded; the body follows the record
  bool complete = false;      // every field lay inside the operands
};

enum FunctionFlag : uint16_t {
  kPreloadThis = 0x0001,
  kSuppressThis = 0x0002,
  kPreloadArguments = 0x0004,
  kSuppressArguments = 0x0008,
  kPreloadSuper = 0x0010,
  kSuppressSuper = 0x0020,
  kPreloadRoot = 0x0040,
  kPreloadParent = 0x0080,
  kPreloadGlobal = 0x0100,
};

bool DecodeFunctionDefinition(const DecodedAction& record, bool extended, FunctionDefinition* out);

// Walks the parameters of a decoded definition: register number (0 for the
// plain form) and name. False once past the last parameter or the operands.
class ParameterWalker {
 public:
  ParameterWalker(const DecodedAction& record, const FunctionDefinition& def, bool extended);
  bool Next(uint8_t* registerNumber, const char** name);

 private:
  OperandReader reader_;
  uint32_t left_;
  bool extended_;
};

enum TryFlag : uint8_t {
  kTryHasCatch = 1,
  kTryHasFinally = 2,
  kTryCatchInRegister = 4,
};

struct TryDefinition {
  uint8_t flags = 0;
  uint16_t trySize = 0;
  uint16_t catchSize = 0;
  uint16_t finallySize = 0;
  uint8_t catchRegister = 0;
  const char* catchName = nullptr;  // null when in a register or unterminated
  bool complete = false;
  bool HasCatch() const { return (flags & kTryHasCatch) != 0; }
  bool HasFinally() const { return (flags & kTryHasFinally) != 0 && finallySize != 0; }
};

bool DecodeTry(const DecodedAction& record, TryDefinition* out);

// Flag byte of OpOpenUrlFromStack.
enum UrlFlag : uint8_t {
  kUrlMethodMask = 0x3F,  // the variables method (0 none, 1 GET, 2 POST)
  kUrlTargetIsClip = 0x40,
  kUrlLoadVariables = 0x80,
};

// Flag byte of OpGotoFrameFromStack and the optional bias.
struct GotoFromStack {
  bool play = false;
  bool hasBias = false;
  uint16_t bias = 0;
};

GotoFromStack DecodeGotoFromStack(const DecodedAction& record);

}  // namespace vxm
