/*
 * Moves AMF0 values between memory and a byte stream, mostly through functions that serve both
 * directions: AmfIsWriting decides whether the argument is written out or overwritten by what is
 * read.
 */
#include "server/amf/amf0_payloads.h"

#include <cstring>

#include "core/memory/mem_alloc.h"
#include "platform/system/time_zone.h"

namespace vxm {

uint8_t AmfTransferMarker(ByteStream& stream, uint8_t marker) {
  if (AmfIsWriting(stream)) {
    stream.WriteU8(marker);
    return marker;
  }
  // When reading, the marker argument is ignored, so callers must go by the returned one.
  return stream.ReadU8();
}

void AmfTransferNumber(ByteStream& stream, double& value) {
  if (AmfIsWriting(stream)) stream.WriteDouble(value);
  else value = stream.ReadDouble();
}

void AmfTransferBoolean(ByteStream& stream, bool& value) {
  if (AmfIsWriting(stream)) stream.WriteU8(value ? 1 : 0);
  else value = stream.ReadU8() != 0;
}

uint8_t AmfTextMarker(const char* text) {
  // Null counts as short text, and a length of exactly kAmfMaxShortText still does.
  return text && std::strlen(text) > kAmfMaxShortText ? kAmfLongString : kAmfString;
}

bool AmfTransferText(ByteStream& stream, uint8_t marker, char** text) {
  int kind = marker == kAmfString || marker == kAmfMovieClip ? ByteStream::kShortString : ByteStream::kLongString;
  if (AmfIsWriting(stream)) return stream.WriteString(*text ? *text : "", kind);
  *text = stream.ReadString(kind);
  // A false result can still leave a string in *text, when the read returned one but error is set.
  return *text != nullptr && !stream.error;
}

bool AmfTransferName(ByteStream& stream, char** name) {
  return AmfTransferText(stream, kAmfString, name);
}

bool AmfWriteObjectEnd(ByteStream& stream) {
  // Reserves the two-byte empty name and the marker together, so the end is never half written.
  if (!stream.Reserve(3)) return false;
  stream.WriteU16(0);
  stream.WriteU8(kAmfObjectEnd);
  return true;
}

void AmfTransferReferenceIndex(ByteStream& stream, uint16_t& index) {
  if (AmfIsWriting(stream)) stream.WriteU16(index);
  else index = stream.ReadU16();
}

void AmfTransferCount(ByteStream& stream, uint32_t& count) {
  if (AmfIsWriting(stream)) stream.WriteU32(count);
  else count = stream.ReadU32();
}

void AmfTransferDate(ByteStream& stream, double& time, int16_t& zone) {
  if (AmfIsWriting(stream)) {
    if (!stream.Reserve(10)) return;
    stream.WriteDouble(time);
    stream.WriteU16(static_cast<uint16_t>(zone));
    return;
  }
  time = stream.ReadDouble();
  zone = static_cast<int16_t>(stream.ReadU16());
}

int16_t AmfZoneWord(int64_t utcOffsetMs, int64_t daylightOffsetMs) {
  // The sign is reversed and milliseconds become minutes: an offset of 7200000 plus 3600000 for
  // daylight time gives -180.
  return static_cast<int16_t>(-(utcOffsetMs + daylightOffsetMs) / 60000);
}

int16_t AmfLocalZoneWord(double time) { return AmfZoneWord(GetUtcOffsetMs(), GetDaylightOffsetMs(time)); }

}  // namespace vxm
