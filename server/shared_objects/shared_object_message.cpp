/*
 * Writes and parses the binary form of a shared-object message. A writer emits the header, then
 * brackets each event body between the begin and end calls, which patch its length. The parser
 * splits received bytes into spans that point into the caller's buffer, and event texts are then
 * read from those spans with a cursor.
 */
#include "server/shared_objects/shared_object_message.h"

#include "server/amf/byte_stream.h"

namespace vxm {
namespace {

// Counted in bytes: three 32-bit fields.
constexpr uint32_t kHeaderWords = 12;  // version, flags, header word

uint32_t ReadU32At(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

}  // namespace

bool WriteSharedObjectHeader(ByteStream& s, const SharedObjectMessageHeader& header) {
  if (header.name.size() > 0xFFFF) return false;
  s.WriteString(header.name.c_str(), ByteStream::kShortString);
  s.WriteU32(header.version);
  s.WriteU32(header.flags);
  s.WriteU32(header.headerWord);
  return s.error == 0;
}

// Returns an offset from the stream's start; hand it to EndSharedObjectEvent once the body is
// written.
uint32_t BeginSharedObjectEvent(ByteStream& s, uint8_t type) {
  s.WriteU8(type);
  const uint32_t at = s.cursor;
  s.WriteU32(0);
  return at;
}

void EndSharedObjectEvent(ByteStream& s, uint32_t lengthAt) {
  if (s.error != 0 || s.cursor < lengthAt + 4) return;
  const uint32_t end = s.cursor;
  s.cursor = lengthAt;
  // The length covers the body alone: with lengthAt 21 and end 32 it is 32 - 21 - 4 = 7.
  s.WriteU32(end - lengthAt - 4);
  s.cursor = end;
}

bool ParseSharedObjectMessage(const uint8_t* bytes, size_t count, SharedObjectMessageHeader* header,
                              std::vector<SharedObjectEventSpan>* events, bool* damaged) {
  events->clear();
  *damaged = false;
  if (bytes == nullptr || count < 2) return false;
  const size_t nameLength = size_t(bytes[0]) << 8 | bytes[1];
  // Subtracting in this order cannot wrap. A name of 3 bytes needs at least 2 + 3 + 12 = 17 bytes.
  if (count - 2 < nameLength || count - 2 - nameLength < kHeaderWords) return false;
  header->name.assign(reinterpret_cast<const char*>(bytes + 2), nameLength);
  const uint8_t* p = bytes + 2 + nameLength;
  header->version = ReadU32At(p);
  header->flags = ReadU32At(p + 4);
  header->headerWord = ReadU32At(p + 8);
  size_t at = 2 + nameLength + kHeaderWords;
  while (at < count) {
    if (count - at < 5) {
      *damaged = true;
      break;
    }
    SharedObjectEventSpan event;
    event.type = bytes[at];
    event.length = ReadU32At(bytes + at + 1);
    at += 5;
    if (event.length > count - at) {
      *damaged = true;
      break;
    }
    // Not a copy: the message bytes must outlive the events.
    event.body = bytes + at;
    at += event.length;
    events->push_back(event);
  }
  return true;
}

bool ReadEventText(const SharedObjectEventSpan& event, uint32_t* cursor, std::string* out) {
  // Checking the cursor first keeps the subtraction from wrapping.
  if (*cursor > event.length || event.length - *cursor < 2) return false;
  const uint32_t length = uint32_t(event.body[*cursor]) << 8 | event.body[*cursor + 1];
  if (event.length - *cursor - 2 < length) return false;
  out->assign(reinterpret_cast<const char*>(event.body + *cursor + 2), length);
  *cursor += 2 + length;
  return true;
}

}  // namespace vxm
