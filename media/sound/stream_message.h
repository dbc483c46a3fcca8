// The unit of streamed audio, video, data and commands: an 11-byte header in
// wire order (the tag header of a VXS file) and a payload block that always
// has 4 zero bytes behind its usable part.
#pragma once

#include <cstdint>

namespace vxm {

enum StreamMessageType : uint8_t {
  kMsgSetChunkSize = 1,
  kMsgAbort = 2,
  kMsgAcknowledgement = 3,
  kMsgUserControl = 4,
  kMsgWindowSize = 5,
  kMsgPeerBandwidth = 6,
  kMsgAudio = 8,
  kMsgVideo = 9,
  kMsgData = 18,
  kMsgSharedObject = 19,
  kMsgCommand = 20,
};

// Queue classes of a message.
enum : int { kTrafficAudio = 0, kTrafficVideo = 1, kTrafficOther = 2 };

// Largest payload the 24-bit length field can carry.
constexpr uint32_t kMaxMessageLength = 0xFFFFFF;

struct StreamMessage {
  StreamMessage* next = nullptr;
  uint32_t capacity = 0;
  uint8_t header[11] = {};
  uint8_t* data = nullptr;

  explicit StreamMessage(uint32_t capacity);

  // A new message of capacity 1024 from MemAlloc, or null.
  static StreamMessage* New();
  // FreeData and free the record; null is ignored.
  static void Dispose(StreamMessage* message);

  void FreeData();
  int Class() const;

  uint8_t Type() const { return header[0]; }
  void SetType(uint8_t type) { header[0] = type; }
  uint32_t Length() const;
  void SetLength(uint32_t length);  // keeps the low 24 bits
  uint32_t Timestamp() const;
  void SetTimestamp(uint32_t time);
  uint32_t StreamId() const;
  void SetStreamId(uint32_t id);  // keeps the low 24 bits

  // Replaces the block with one of n usable bytes, keeping min(capacity, n).
  bool Grow(uint32_t n);
  // Makes the payload n bytes long; lengths over 24 bits are refused.
  bool Resize(uint32_t n);
  // Appends n bytes to the payload; a result over 24 bits is refused.
  bool Append(const void* bytes, uint32_t n);
  StreamMessage* Clone() const;
};

// A singly linked list of messages, oldest first.
struct MessageList {
  StreamMessage* head = nullptr;
  StreamMessage* tail = nullptr;
  int count = 0;

  void Append(StreamMessage* message);
  StreamMessage* TakeHead();
  // Unlinks the message that follows `previous` (the head when null).
  StreamMessage* TakeAfter(StreamMessage* previous);
  int Count() const { return count; }
  void DisposeAll();
};

}  // namespace vxm
