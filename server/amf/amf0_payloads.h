// The AMF0 marker byte and the payloads of the types that carry plain data,
// each transferred in the direction of its stream: a writing stream writes the
// value, a reading stream reads into it. Object, array and reference payloads
// are framed here too (counts, names, class names, the end pair); their values
// are transferred by the serializer.
#pragma once

#include <cstdint>

#include "server/amf/amf0_types.h"
#include "server/amf/byte_stream.h"

namespace vxm {

inline bool AmfIsWriting(const ByteStream& stream) { return stream.direction == ByteStream::kWriting; }

// Writes `marker`, or returns the marker read (0 after an overrun: the error flag tells).
uint8_t AmfTransferMarker(ByteStream& stream, uint8_t marker);

void AmfTransferNumber(ByteStream& stream, double& value);
// Writes 0 or 1; reads any non-zero byte as true.
void AmfTransferBoolean(ByteStream& stream, bool& value);

// The marker a text goes with: 2 up to 65535 bytes, 12 beyond.
uint8_t AmfTextMarker(const char* text);
// Text payload of marker 2 or 4 (u16 count) or 12 and 15 (u32 count). Writing
// sends `*text` (null as empty); reading stores a new MemAlloc copy (empty on
// error, null when out of memory) that the caller frees. False when nothing
// usable was transferred.
bool AmfTransferText(ByteStream& stream, uint8_t marker, char** text);

// A property name: always a short string; writing refuses names over 65535 bytes.
bool AmfTransferName(ByteStream& stream, char** name);
// The end pair 00 00 09 after the last property of an object.
bool AmfWriteObjectEnd(ByteStream& stream);

// The u16 index of a reference.
void AmfTransferReferenceIndex(ByteStream& stream, uint16_t& index);
// The u32 count in front of an ECMA or strict array.
void AmfTransferCount(ByteStream& stream, uint32_t& count);

// Date payload: milliseconds since 1970 UTC and the time-zone word (minutes
// west of UTC); readers ignore the zone.
void AmfTransferDate(ByteStream& stream, double& time, int16_t& zone);
// -(offset from UTC + daylight offset) in minutes, truncated toward zero.
int16_t AmfZoneWord(int64_t utcOffsetMs, int64_t daylightOffsetMs);
// The zone word of the local time zone at a time.
int16_t AmfLocalZoneWord(double time);

}  // namespace vxm
