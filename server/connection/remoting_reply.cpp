/*
 * Walks a remoting reply from front to back with one cursor, at_, which moves only past bytes
 * known to be there. Call ReadStart first, then ReadHeader headerCount() times, then ReadBodyCount
 * and ReadBody bodyCount() times, since nothing here seeks. Texts go into the caller's Entry,
 * while decoded values are pushed on the caller's ValueStack in packet order.
 */
#include "server/connection/remoting_reply.h"

#include "core/script/value_stack.h"
#include "server/amf/amf_serializer.h"

namespace vxm {

// Null or over-long input becomes a count of zero, so ReadStart then fails.
RemotingReplyReader::RemotingReplyReader(ScriptRuntime& rt, AmfClassServices* classes, const uint8_t* bytes,
                                         size_t count)
    : rt_(rt), classes_(classes), bytes_(bytes), count_(bytes != nullptr && count <= kMaxReply ? count : 0) {}

bool RemotingReplyReader::U8(uint32_t* out) {
  if (!Need(1)) return false;
  *out = bytes_[at_++];
  return true;
}

bool RemotingReplyReader::U16(uint32_t* out) {
  if (!Need(2)) return false;
  *out = uint32_t{bytes_[at_]} << 8 | bytes_[at_ + 1];
  at_ += 2;
  return true;
}

bool RemotingReplyReader::U32(uint32_t* out) {
  if (!Need(4)) return false;
  *out = uint32_t{bytes_[at_]} << 24 | uint32_t{bytes_[at_ + 1]} << 16 | uint32_t{bytes_[at_ + 2]} << 8 | bytes_[at_ + 3];
  at_ += 4;
  return true;
}

bool RemotingReplyReader::ShortText(std::string* out) {
  uint32_t n = 0;
  if (!U16(&n) || !Need(n)) return false;
  out->assign(reinterpret_cast<const char*>(bytes_ + at_), n);
  at_ += n;
  return true;
}

bool RemotingReplyReader::ReadStart() {
  if (count_ < kShortestPacket) return false;
  return U16(&version_) && U16(&headerCount_);
}

// Pushes before it reports an unbounded failure, so a false return can still leave one undefined
// value on the stack.
bool RemotingReplyReader::Value(ValueStack* values) {
  uint32_t length = 0;
  if (!U32(&length)) return false;
  // A length that fits bounds the value; gateways that do not know it
  // write all ones, and the value then runs as far as it goes.
  const bool bounded = length != 0xFFFFFFFFu && Need(length);
  // A length larger than what is left also counts as unbounded: 500 with 20 bytes remaining gives
  // a span of 20.
  const size_t span = bounded ? length : count_ - at_;
  if (span == 0) return false;
  AmfSerializer reader(bytes_ + at_, static_cast<uint32_t>(span), rt_, true);
  reader.SetClassServices(classes_);
  ScriptValue v = ScriptValue::Undefined();
  reader.TransferValue(&v, false);
  const bool failed = reader.stream().error != 0;
  const uint32_t used = reader.stream().cursor;
  reader.ClearReferences();
  if (failed) v.Clear();
  const bool pushed = values->Push(v);
  v.Clear();
  if (!pushed) return false;
  if (bounded) {
    // Skips the stated length, not what was used: a value of length 10 that decodes from 6 bytes
    // still moves at_ by 10.
    at_ += length;
    return true;
  }
  if (failed) return false;
  at_ += used;
  return true;
}

bool RemotingReplyReader::ReadHeader(Entry* entry, ValueStack* values) {
  uint32_t must = 0;
  entry->response.clear();
  if (!ShortText(&entry->target) || !U8(&must)) return false;
  entry->mustUnderstand = must != 0;
  return Value(values);
}

bool RemotingReplyReader::ReadBodyCount() { return U16(&bodyCount_); }

bool RemotingReplyReader::ReadBody(Entry* entry, ValueStack* values) {
  entry->mustUnderstand = false;
  return ShortText(&entry->target) && ShortText(&entry->response) && Value(values);
}

}  // namespace vxm
