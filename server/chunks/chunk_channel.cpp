/*
 * Encodes and decodes chunk headers and manages the record that remembers a chunk stream's last
 * header and current message. The field accessors work directly on the wire bytes, with time and
 * length big-endian and the stream id little-endian. Create pairs MemAlloc with placement new, so
 * a channel must end in Destroy and not in delete. The channel's lock covers the starved flag
 * alone.
 */
#include "server/chunks/chunk_channel.h"

#include <new>

#include "core/memory/mem_alloc.h"

namespace vxm {

uint32_t ChunkHeaderLength(uint32_t headerType) {
  static const uint32_t kLengths[4] = {11, 7, 3, 0};
  return kLengths[headerType & 3];
}

// The low six bits hold ids below 64; the values 0 and 1 there announce one or two more bytes.
// With type 0, id 100 becomes 00 24, and id 1000 leaves 936 after subtracting 64 and becomes 01 A8
// 03, low byte first.
uint32_t EncodeBasicHeader(uint8_t* out, uint32_t headerType, uint32_t chunkStreamId) {
  uint8_t typeBits = static_cast<uint8_t>((headerType & 3) << 6);
  if (chunkStreamId < 64) {
    out[0] = static_cast<uint8_t>(typeBits | chunkStreamId);
    return 1;
  }
  uint32_t rest = chunkStreamId - 64;
  if (chunkStreamId < 320) {
    out[0] = typeBits;
    out[1] = static_cast<uint8_t>(rest);
    return 2;
  }
  out[0] = static_cast<uint8_t>(typeBits | 1);
  out[1] = static_cast<uint8_t>(rest & 0xFF);
  out[2] = static_cast<uint8_t>(rest >> 8);
  return 3;
}

uint32_t BasicHeaderExtraBytes(uint8_t firstByte) {
  switch (firstByte & 63) {
    case 0: return 1;
    case 1: return 2;
    default: return 0;
  }
}

uint32_t DecodeChunkStreamId(const uint8_t* basicHeader) {
  switch (basicHeader[0] & 63) {
    case 0: return uint32_t{basicHeader[1]} + 64;
    // The bytes 01 A8 03 give 3 * 256 + 168 + 64 = 1000.
    case 1: return uint32_t{basicHeader[2]} * 256 + basicHeader[1] + 64;
    default: return basicHeader[0] & 63u;
  }
}

ChunkChannel* ChunkChannel::Create(uint32_t id, ChunkSource source, void* context) {
  void* record = MemAlloc(sizeof(ChunkChannel));
  if (!record) return nullptr;
  ChunkChannel* channel = new (record) ChunkChannel;
  channel->id = id;
  channel->source = source;
  channel->sourceContext = context;
  return channel;
}

void ChunkChannel::Destroy(ChunkChannel* channel) {
  if (!channel) return;
  // The message is a raw pointer, so the destructor alone would leave it allocated.
  channel->DropMessage();
  channel->~ChunkChannel();
  MemFree(channel);
}

uint32_t ChunkChannel::TimeFieldValue() const {
  return uint32_t{headerFields[0]} << 16 | uint32_t{headerFields[1]} << 8 | headerFields[2];
}

uint32_t ChunkChannel::LengthField() const {
  return uint32_t{headerFields[3]} << 16 | uint32_t{headerFields[4]} << 8 | headerFields[5];
}

void ChunkChannel::SetLengthField(uint32_t length) {
  headerFields[3] = static_cast<uint8_t>(length >> 16);
  headerFields[4] = static_cast<uint8_t>(length >> 8);
  headerFields[5] = static_cast<uint8_t>(length);
}

uint32_t ChunkChannel::HeaderStreamId() const {
  return uint32_t{headerFields[7]} | uint32_t{headerFields[8]} << 8 |
         uint32_t{headerFields[9]} << 16 | uint32_t{headerFields[10]} << 24;
}

void ChunkChannel::SetHeaderStreamId(uint32_t streamId) {
  // Stream id 1 is stored as 01 00 00 00.
  for (int i = 0; i < 4; ++i) headerFields[7 + i] = static_cast<uint8_t>(streamId >> (8 * i));
}

uint32_t ChunkChannel::TimeValue() const {
  if (!HasExtendedTime()) return TimeFieldValue();
  return uint32_t{extendedTime[0]} << 24 | uint32_t{extendedTime[1]} << 16 |
         uint32_t{extendedTime[2]} << 8 | extendedTime[3];
}

void ChunkChannel::SetTimeField(uint32_t value) {
  if (static_cast<int32_t>(value) < static_cast<int32_t>(kExtendedTimeMarker)) {
    headerFields[0] = static_cast<uint8_t>(value >> 16);
    headerFields[1] = static_cast<uint8_t>(value >> 8);
    headerFields[2] = static_cast<uint8_t>(value);
    for (uint8_t& b : extendedTime) b = 0;
    return;
  }
  // 0xFFFFFF itself also comes here, since the short field could not tell it from the marker.
  // 0x01000000 becomes FF FF FF in the field and 01 00 00 00 in the extended time.
  headerFields[0] = headerFields[1] = headerFields[2] = 0xFF;
  for (int i = 0; i < 4; ++i) extendedTime[i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

void ChunkChannel::DropMessage() {
  StreamMessage::Dispose(message);
  message = nullptr;
  // Reset with the message, because the reader uses it as an offset into the message's data.
  transferred = 0;
}

bool ChunkChannel::IsStarved() {
  std::lock_guard<std::mutex> hold(lock);
  return starved;
}

void ChunkChannel::ClearStarved() {
  std::lock_guard<std::mutex> hold(lock);
  starved = false;
}

void ChunkChannel::MarkStarved() {
  std::lock_guard<std::mutex> hold(lock);
  starved = true;
}

}  // namespace vxm
