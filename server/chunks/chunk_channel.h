// One chunk stream of the chunked messaging protocol, as both the reader and
// the writer keep it: the message in progress and the last header fields,
// which later headers of the stream are compressed against.
#pragma once

#include <cstdint>
#include <mutex>

#include "media/sound/stream_message.h"

namespace vxm {

// Writer side: where a channel's messages come from. Returns the next message
// (the writer takes it over) and its stream id and time stamp, or null.
using ChunkSource = StreamMessage* (*)(void* context, int32_t argument, uint32_t* streamId,
                                       uint32_t* time);

constexpr uint32_t kControlChunkStream = 2;
constexpr uint32_t kExtendedTimeMarker = 0xFFFFFF;

// Length of the message header of a chunk header type (0 to 3): 11, 7, 3, 0.
uint32_t ChunkHeaderLength(uint32_t headerType);

// Basic header of a chunk: writes 1 to 3 bytes for the type and chunk stream
// id (2 to 65599) and returns how many.
uint32_t EncodeBasicHeader(uint8_t* out, uint32_t headerType, uint32_t chunkStreamId);
// Bytes that follow a basic header's first byte: 0, 1 or 2.
uint32_t BasicHeaderExtraBytes(uint8_t firstByte);
// The chunk stream id of a complete basic header.
uint32_t DecodeChunkStreamId(const uint8_t* basicHeader);

struct ChunkChannel {
  ChunkChannel* next = nullptr;
  ChunkSource source = nullptr;
  void* sourceContext = nullptr;
  int32_t sourceArgument = 0;
  int32_t share = 1;
  int32_t recentChunks = 0;
  bool skip = false;
  bool closed = false;
  bool starved = false;
  bool registered = false;  // handed to a writer, which owns it from then on
  std::mutex lock;          // guards `starved`
  StreamMessage* message = nullptr;
  uint32_t messageStreamId = 0;
  uint32_t messageTime = 0;
  uint32_t transferred = 0;
  uint32_t id = 0;
  uint32_t lastTime = 0;
  // In wire order: time (3), length (3), type (1), stream id (4, little-endian),
  // so a type 0, 1 or 2 message header is read or written from here in one piece.
  uint8_t headerFields[11] = {};
  uint8_t extendedTime[4] = {};  // big-endian

  // A channel from MemAlloc, or null; Destroy disposes of its message too.
  static ChunkChannel* Create(uint32_t id, ChunkSource source, void* context);
  static void Destroy(ChunkChannel* channel);

  uint8_t* TimeField() { return headerFields; }
  uint32_t TimeFieldValue() const;
  uint32_t LengthField() const;
  void SetLengthField(uint32_t length);
  uint8_t TypeField() const { return headerFields[6]; }
  void SetTypeField(uint8_t type) { headerFields[6] = type; }
  uint32_t HeaderStreamId() const;
  void SetHeaderStreamId(uint32_t id);

  // The time field, or the extended time stamp when the field is 0xFFFFFF.
  uint32_t TimeValue() const;
  // Values below 0xFFFFFF (as signed numbers) go in the 3-byte field and clear
  // the extended time stamp; others set the field to 0xFFFFFF plus the extended one.
  void SetTimeField(uint32_t value);
  bool HasExtendedTime() const { return TimeFieldValue() == kExtendedTimeMarker; }

  void DropMessage();
  bool IsStarved();
  void ClearStarved();
  void MarkStarved();
};

}  // namespace vxm
