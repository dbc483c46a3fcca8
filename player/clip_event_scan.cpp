/*
 * Walks a buffer of event records through a bounded reader and hands each one to a callback as a
 * view into the same bytes, without copying.
 */
#include "player/clip_event_scan.h"

#include "player/movie_reader.h"

namespace vxm {

uint32_t ScanClipEvents(const uint8_t* data, int32_t length, int version,
                        bool (*visit)(const ClipEventRecordView& record, void* context), void* context) {
  if (data == nullptr || length < 4) return 0;
  MovieReader reader;
  reader.SetBuffer(data, length, 0, version, length);
  bool wide = version >= 6;
  auto flagsWord = [&]() -> uint32_t { return wide ? reader.ReadU32Checked() : reader.ReadU16Checked(); };
  reader.ReadU16Checked();
  uint32_t all = flagsWord();
  while (!reader.error()) {
    uint32_t events = flagsWord();
    if (events == 0 || reader.error()) break;
    uint32_t size = reader.ReadU32Checked();
    // Compared unsigned, before the cast: a size of 11 with 10 bytes left ends the walk.
    if (reader.error() || size > static_cast<uint32_t>(length - reader.position())) break;
    int32_t end = reader.position() + static_cast<int32_t>(size);
    // The key byte is counted in size, so a size of 10 leaves 9 action bytes.
    if ((events & kClipEventKeyPress) && size > 0) reader.Skip(1);
    ClipEventRecordView view{events, data + reader.position(), end - reader.position()};
    if (visit != nullptr && !visit(view, context)) break;
    reader.SetPosition(end);
  }
  return all;
}

}  // namespace vxm
