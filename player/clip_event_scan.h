// Walks the clip-action data of a placement: the event records with their
// event bits and action bytes. Bounded by the data; a record whose length
// runs past the data ends the walk.
#pragma once

#include <cstdint>

namespace vxm {

enum ClipEventBits : uint32_t {
  kClipEventLoad = 0x1,
  kClipEventEnterFrame = 0x2,
  kClipEventUnload = 0x4,
  kClipEventInitialize = 0x200,
  kClipEventKeyPress = 0x20000,
};

struct ClipEventRecordView {
  uint32_t events;
  const uint8_t* actions;
  int32_t length;
};

// Calls `visit` for each record; stops when it returns false. Returns the
// all-events word (0 for data too short to hold it).
uint32_t ScanClipEvents(const uint8_t* data, int32_t length, int version,
                        bool (*visit)(const ClipEventRecordView& record, void* context), void* context);

}  // namespace vxm
