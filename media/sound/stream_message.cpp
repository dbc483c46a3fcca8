/*
 * Implements the message record, its big-endian header fields and the list that queues messages.
 * The header holds the payload length while capacity tells how much the block can take, and Resize
 * and Append grow the block before they raise the length. Messages and blocks both come from
 * MemAlloc, so they are released through Dispose and not with delete.
 */
#include "media/sound/stream_message.h"

#include <cstring>
#include <new>

#include "core/memory/mem_alloc.h"

namespace vxm {

namespace {

constexpr uint32_t kDefaultCapacity = 1024;
constexpr uint32_t kGuardBytes = 4;

uint8_t* NewBlock(uint32_t capacity) {
  uint8_t* block = static_cast<uint8_t*>(MemAlloc(size_t{capacity} + kGuardBytes));
  // The zero bytes follow the capacity, not the payload length; the usable part is left
  // uninitialised.
  if (block) std::memset(block + capacity, 0, kGuardBytes);
  return block;
}

uint32_t Read24(const uint8_t* p) { return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2]; }

void Write24(uint8_t* p, uint32_t value) {
  p[0] = static_cast<uint8_t>(value >> 16);
  p[1] = static_cast<uint8_t>(value >> 8);
  p[2] = static_cast<uint8_t>(value);
}

}  // namespace

StreamMessage::StreamMessage(uint32_t initialCapacity) {
  data = initialCapacity <= kMaxMessageLength ? NewBlock(initialCapacity) : nullptr;
  capacity = data ? initialCapacity : 0;
}

// A non-null result can still have null data and capacity 0, when the record was allocated but its
// block was not.
StreamMessage* StreamMessage::New() {
  void* record = MemAlloc(sizeof(StreamMessage));
  return record ? new (record) StreamMessage(kDefaultCapacity) : nullptr;
}

void StreamMessage::Dispose(StreamMessage* message) {
  if (!message) return;
  message->FreeData();
  message->~StreamMessage();
  MemFree(message);
}

void StreamMessage::FreeData() {
  MemFree(data);
  data = nullptr;
  capacity = 0;
}

int StreamMessage::Class() const {
  if (Type() == kMsgAudio) return kTrafficAudio;
  if (Type() == kMsgVideo) return kTrafficVideo;
  return kTrafficOther;
}

uint32_t StreamMessage::Length() const { return Read24(header + 1); }
void StreamMessage::SetLength(uint32_t length) { Write24(header + 1, length); }

// The top byte is stored after the low three: 0x01020304 lies in the header as 02 03 04 01.
uint32_t StreamMessage::Timestamp() const { return uint32_t{header[7]} << 24 | Read24(header + 4); }

void StreamMessage::SetTimestamp(uint32_t time) {
  Write24(header + 4, time);
  header[7] = static_cast<uint8_t>(time >> 24);
}

uint32_t StreamMessage::StreamId() const { return Read24(header + 8); }
void StreamMessage::SetStreamId(uint32_t id) { Write24(header + 8, id); }

bool StreamMessage::Grow(uint32_t n) {
  if (n > kMaxMessageLength) return false;
  // The new block is obtained before the old one is freed, so a failure leaves the message as it
  // was.
  uint8_t* block = NewBlock(n);
  if (!block) return false;
  uint32_t keep = capacity < n ? capacity : n;
  if (data && keep) std::memcpy(block, data, keep);
  MemFree(data);
  data = block;
  capacity = n;
  return true;
}

bool StreamMessage::Resize(uint32_t n) {
  if (n > kMaxMessageLength) return false;
  if (capacity < n && !Grow(n)) return false;
  SetLength(n);
  return true;
}

// The bytes must not lie in this message's own block, which Grow may free before they are copied.
bool StreamMessage::Append(const void* bytes, uint32_t n) {
  uint32_t length = Length();
  // Subtracting avoids a sum that could wrap: at length 0xFFFFF0 up to 15 more bytes fit.
  if (n > kMaxMessageLength - length) return false;
  uint32_t newLength = length + n;
  if (capacity < newLength && !Grow(newLength)) return false;
  if (n) std::memcpy(data + length, bytes, n);
  SetLength(newLength);
  return true;
}

StreamMessage* StreamMessage::Clone() const {
  StreamMessage* copy = New();
  if (!copy) return nullptr;
  if ((copy->capacity < capacity || !copy->data) && !copy->Grow(capacity)) {
    Dispose(copy);
    return nullptr;
  }
  // The whole capacity is copied, not just the payload length; the copy's next stays null.
  if (data && capacity) std::memcpy(copy->data, data, capacity);
  std::memcpy(copy->header, header, sizeof header);
  return copy;
}

// The link lives in the message itself, so a message can be in only one list at a time.
void MessageList::Append(StreamMessage* message) {
  message->next = nullptr;
  if (tail) tail->next = message;
  else head = message;
  tail = message;
  ++count;
}

StreamMessage* MessageList::TakeHead() { return TakeAfter(nullptr); }

StreamMessage* MessageList::TakeAfter(StreamMessage* previous) {
  StreamMessage* message = previous ? previous->next : head;
  if (!message) return nullptr;
  if (previous) previous->next = message->next;
  else head = message->next;
  // When the last message goes, the tail falls back to its predecessor, or to null if the list is
  // now empty.
  if (tail == message) tail = previous;
  message->next = nullptr;
  --count;
  return message;
}

void MessageList::DisposeAll() {
  while (StreamMessage* m = TakeHead()) StreamMessage::Dispose(m);
}

}  // namespace vxm
