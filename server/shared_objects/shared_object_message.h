// The shared-object message (type 19) that carries a remote shared object's
// changes both ways: a header (name, data version, flags, header word) and
// events, each a type byte, a 32-bit body length and the body. Reading
// checks every length against what is left, so a damaged message never
// reads past its end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vxm {

class ByteStream;

enum SharedObjectEvent : uint8_t {
  kSoEventUse = 1,
  kSoEventRelease = 2,
  kSoEventChangeRequest = 3,
  kSoEventChange = 4,
  kSoEventSuccess = 5,
  kSoEventSend = 6,
  kSoEventStatus = 7,
  kSoEventClear = 8,
  kSoEventDelete = 9,
  kSoEventRemoveRequest = 10,
  kSoEventUseSuccess = 11,
};

struct SharedObjectMessageHeader {
  std::string name;
  uint32_t version = 0;
  uint32_t flags = 0;
  uint32_t headerWord = 0;
};

// One event of a received message: its type and where its body lies.
struct SharedObjectEventSpan {
  uint8_t type = 0;
  const uint8_t* body = nullptr;
  uint32_t length = 0;
};

// Writes the header (big-endian, the name as u16 length and bytes).
bool WriteSharedObjectHeader(ByteStream& s, const SharedObjectMessageHeader& header);
// Starts an event: its type and a length to be patched; returns where the
// length lies.
uint32_t BeginSharedObjectEvent(ByteStream& s, uint8_t type);
// Patches the length of the event begun at lengthAt with what was written since.
void EndSharedObjectEvent(ByteStream& s, uint32_t lengthAt);

// Reads the header and the events. False when the header itself is cut
// short (nothing to act on); an event whose length runs past the end ends
// the list (*damaged set), keeping the events before it.
bool ParseSharedObjectMessage(const uint8_t* bytes, size_t count, SharedObjectMessageHeader* header,
                              std::vector<SharedObjectEventSpan>* events, bool* damaged);

// Reads one u16-length text at *cursor within [body, body + length); false
// (cursor unchanged) when it does not fit.
bool ReadEventText(const SharedObjectEventSpan& event, uint32_t* cursor, std::string* out);

}  // namespace vxm
