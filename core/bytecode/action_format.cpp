/*
 * Decodes the operand bytes of action records into plain structures. Each decoder reads its fields
 * in record order through an OperandReader, and most check its overrun flag once at the end
 * instead of after each read. Names are not copied but point into the operand bytes, so those must
 * outlive the decoded results.
 */
#include "core/bytecode/action_format.h"

#include <cstring>

namespace vxm {


const char* OperandReader::String(uint32_t* length) {
  if (length != nullptr) *length = 0;
  if (pos_ >= length_) {
    overrun_ = true;
    return nullptr;
  }
  // The search stays within the bytes left. Text without a terminator uses up the rest and counts
  // as an overrun, while a lone 0 byte is a valid empty text and not null.
  const void* end = std::memchr(data_ + pos_, 0, length_ - pos_);
  if (end == nullptr) {
    pos_ = length_;
    overrun_ = true;
    return nullptr;
  }
  const char* text = reinterpret_cast<const char*>(data_ + pos_);
  uint32_t n = static_cast<uint32_t>(static_cast<const uint8_t*>(end) - (data_ + pos_));
  if (length != nullptr) *length = n;
  // The extra 1 steps over the terminator: 61 62 00 gives length 2 and advances by 3.
  pos_ += n + 1;
  return text;
}

void OperandReader::Skip(uint32_t n) {
  // Comparing with the bytes left avoids forming pos_ + n, which a huge n could wrap. It relies on
  // pos_ never exceeding length_.
  if (n > length_ - pos_) {
    pos_ = length_;
    overrun_ = true;
    return;
  }
  pos_ += n;
}

namespace {

float FloatFromBits(uint32_t bits) {
  float f;
  // memcpy reinterprets the bits without breaking the aliasing rules; 0x3F800000 gives 1.0.
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

double DoubleFromBits(uint64_t bits) {
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

}  // namespace

bool DecodePushEntry(OperandReader& reader, PushEntry* out) {
  *out = PushEntry{};
  // False means either the normal end or a truncated entry; the reader's overrun flag tells them
  // apart. The entry's valid field counts only when the result is true.
  if (reader.AtEnd()) return false;
  out->type = reader.U8();
  out->valid = true;
  switch (out->type) {
    case kPushString:
      out->text = reader.String();
      break;
    case kPushFloat:
      out->number = FloatFromBits(reader.U32());
      break;
    case kPushNull:
    case kPushUndefined:
      break;
    case kPushRegister:
    case kPushBoolean:
    case kPushConstant8:
      out->index = reader.U8();
      break;
    case kPushDouble: {
      // The high word is stored first. Two statements fix the order of the reads, which a single
      // expression would not: 0x3FF00000 then 0 gives 1.0.
      uint64_t high = reader.U32();
      uint64_t low = reader.U32();
      out->number = DoubleFromBits((high << 32) | low);
      break;
    }
    case kPushInteger:
      out->number = static_cast<int32_t>(reader.U32());
      break;
    case kPushConstant16:
      out->index = reader.U16();
      break;
    default:
      out->valid = false;  // unknown type: the byte alone is consumed
      return true;
  }
  return !reader.overrun();
}

bool DecodeFunctionDefinition(const DecodedAction& record, bool extended, FunctionDefinition* out) {
  *out = FunctionDefinition{};
  OperandReader reader(record.operands, record.operandLength);
  out->name = reader.String();
  out->paramCount = reader.U16();
  if (extended) {
    out->registerCount = reader.U8();
    out->flags = reader.U16();
  }
  // Remembered so that ParameterWalker can read the list again; the loop below only passes over it
  // to reach the body size.
  out->params = reader.current();
  // The overrun test ends the loop early when a short record claims up to 65535 parameters.
  for (uint32_t i = 0; i < out->paramCount && !reader.overrun(); ++i) {
    if (extended) reader.U8();
    reader.String();
  }
  out->bodySize = reader.U16();
  out->complete = !reader.overrun() && out->name != nullptr;
  return out->complete;
}

// The reader stays empty unless params lies within this record's operands, so a definition without
// parameters or from another record yields nothing. The extended argument must match the one used
// for decoding.
ParameterWalker::ParameterWalker(const DecodedAction& record, const FunctionDefinition& def,
                                 bool extended)
    : reader_(nullptr, 0), left_(def.paramCount), extended_(extended) {
  const uint8_t* end = record.operands + record.operandLength;
  if (def.params != nullptr && def.params >= record.operands && def.params <= end) {
    reader_ = OperandReader(def.params, static_cast<uint32_t>(end - def.params));
  } else {
    left_ = 0;
  }
}

bool ParameterWalker::Next(uint8_t* registerNumber, const char** name) {
  if (left_ == 0) return false;
  --left_;
  *registerNumber = extended_ ? reader_.U8() : 0;
  *name = reader_.String();
  if (reader_.overrun()) {
    // Clearing the count makes every later call return false as well. The outputs have already
    // been written by then, so they count only when the result is true.
    left_ = 0;
    return false;
  }
  return true;
}

bool DecodeTry(const DecodedAction& record, TryDefinition* out) {
  *out = TryDefinition{};
  OperandReader reader(record.operands, record.operandLength);
  out->flags = reader.U8();
  out->trySize = reader.U16();
  out->catchSize = reader.U16();
  out->finallySize = reader.U16();
  // The flag decides whether a register byte or a 0-terminated name follows the three sizes.
  if (out->flags & kTryCatchInRegister) {
    out->catchRegister = reader.U8();
  } else {
    out->catchName = reader.String();
  }
  out->complete = !reader.overrun();
  return out->complete;
}

GotoFromStack DecodeGotoFromStack(const DecodedAction& record) {
  GotoFromStack result;
  OperandReader reader(record.operands, record.operandLength);
  uint8_t flags = reader.U8();
  result.play = (flags & 1) != 0;
  if (flags & 2) {
    result.bias = reader.U16();
    result.hasBias = !reader.overrun();
    // A bias word cut off by the record's end is reported as absent with value 0, while the play
    // flag still holds. Flags 3 with a complete word of 5 give play, hasBias and a bias of 5.
    if (!result.hasBias) result.bias = 0;
  }
  return result;
}

}  // namespace vxm
