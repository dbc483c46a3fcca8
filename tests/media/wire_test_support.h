// Helpers shared by the wire tests: a settable clock, an in-memory input for
// the chunk reader and an in-memory output for the chunk writer.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "server/chunks/chunk_reader.h"
#include "server/chunks/chunk_writer.h"
#include "media/sound/stream_message.h"

namespace vxm::test {

using Bytes = std::vector<uint8_t>;

inline uint32_t gClockNow = 0;
inline uint32_t TestClock() { return gClockNow; }

// Bytes handed to the reader, at most `step` per call (0: as many as asked).
struct MemoryInput {
  Bytes bytes;
  size_t position = 0;
  uint32_t step = 0;

  static uint32_t Read(void* context, uint8_t* buffer, uint32_t count, bool* more) {
    MemoryInput* in = static_cast<MemoryInput*>(context);
    size_t left = in->bytes.size() - in->position;
    uint32_t n = count;
    if (in->step && n > in->step) n = in->step;
    if (n > left) n = static_cast<uint32_t>(left);
    std::memcpy(buffer, in->bytes.data() + in->position, n);
    in->position += n;
    *more = in->position < in->bytes.size();
    return n;
  }
};

// Collects what the writer sends, accepting at most `limit` bytes per call
// (0: everything) and nothing once `full` is set.
struct MemoryOutput {
  Bytes bytes;
  uint32_t limit = 0;
  bool full = false;

  static uint32_t Write(void* context, const uint8_t* data, uint32_t count) {
    MemoryOutput* out = static_cast<MemoryOutput*>(context);
    if (out->full) return 0;
    uint32_t n = out->limit && count > out->limit ? out->limit : count;
    out->bytes.insert(out->bytes.end(), data, data + n);
    return n;
  }
};

// Events the reader raised, with copies of their messages.
struct EventLog {
  struct Entry {
    int event;
    int32_t value;
    Bytes payload;
    uint8_t type;
  };
  std::vector<Entry> entries;

  static void Handle(void* context, int event, void* argument, int32_t value) {
    EventLog* log = static_cast<EventLog*>(context);
    Entry entry{event, value, {}, 0};
    if (argument && (event == 1 || event == 2 || event == 5 || event == 9)) {
      StreamMessage* m = static_cast<StreamMessage*>(argument);
      entry.payload.assign(m->data, m->data + m->Length());
      entry.type = m->Type();
      if (event == 1) StreamMessage::Dispose(m);
    }
    log->entries.push_back(entry);
  }

  int Count(int event) const {
    int n = 0;
    for (const Entry& e : entries) n += e.event == event;
    return n;
  }
  const Entry* Last(int event) const {
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
      if (it->event == event) return &*it;
    }
    return nullptr;
  }
};

inline StreamMessage* NewMessage(uint8_t type, uint32_t length, uint32_t time, uint32_t streamId,
                                 uint8_t fill = 0) {
  StreamMessage* m = StreamMessage::New();
  m->SetType(type);
  m->SetTimestamp(time);
  m->SetStreamId(streamId);
  m->Resize(length);
  for (uint32_t i = 0; i < length; ++i) m->data[i] = static_cast<uint8_t>(fill + i);
  return m;
}

// The 1 + 1536 + 1536 bytes a server sends before its chunks.
inline Bytes ServerHandshake(uint8_t version = 3) {
  Bytes bytes(1 + 2 * kHandshakeBlockSize);
  bytes[0] = version;
  for (uint32_t i = 0; i < kHandshakeBlockSize; ++i) bytes[1 + i] = static_cast<uint8_t>(i * 7);
  return bytes;
}

inline void Append(Bytes& to, std::initializer_list<uint8_t> bytes) { to.insert(to.end(), bytes); }

}  // namespace vxm::test
