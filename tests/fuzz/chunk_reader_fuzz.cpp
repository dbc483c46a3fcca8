// Feeds arbitrary bytes to the chunk reader in pieces whose sizes come from
// the input itself, as a hostile server would send them.
// fuzz-links: vxm_builtins
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "server/chunks/chunk_reader.h"
#include "server/chunks/chunk_writer.h"

namespace {

uint32_t gNow = 0;
uint32_t FuzzClock() { return gNow += 3; }

struct Input {
  const uint8_t* data;
  size_t size;
  size_t position;
  uint32_t piece;
};

uint32_t Read(void* context, uint8_t* buffer, uint32_t count, bool* more) {
  Input* in = static_cast<Input*>(context);
  size_t left = in->size - in->position;
  size_t n = count < in->piece ? count : in->piece;
  if (n > left) n = left;
  std::memcpy(buffer, in->data + in->position, n);
  in->position += n;
  *more = in->position < in->size;
  return static_cast<uint32_t>(n);
}

// The writer answers the reader's events, as the connection wires them.
void OnEvent(void* context, int event, void* argument, int32_t value) {
  vxm::ChunkWriter* writer = static_cast<vxm::ChunkWriter*>(context);
  if (event == vxm::kEventUserControl) return;
  writer->Notify(event, argument, value);
}

uint32_t Discard(void*, const uint8_t*, uint32_t count) { return count; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  Input in{data + 1, size - 1, 0, 1u + data[0] * 17u};
  vxm::ChunkReader reader(&FuzzClock);
  vxm::ChunkWriter writer(&FuzzClock);
  writer.SetOutput(&Discard, nullptr);
  reader.SetInput(&Read, &in);
  reader.SetEventHandler(&OnEvent, &writer);
  bool more = true;
  for (int rounds = 0; more && !reader.failed() && rounds < 100000; ++rounds) {
    vxm::StreamMessage* message = reader.Read(&more);
    if (message) {
      more = true;
      vxm::StreamMessage::Dispose(message);
    }
    reader.MaybeAcknowledge(1);
    bool progress = false;
    vxm::StreamMessage::Dispose(writer.Pump(&progress));
  }
  return 0;
}
