// The character records of a button definition (what each of its states
// shows), read bounded from the movie data each time they are needed.
#pragma once

#include <cstdint>

#include "core/base/matrix.h"
#include "render/raster/color_transform.h"

namespace vxm {

struct Character;

// State bits of a record.
enum ButtonStateBits : uint8_t {
  kButtonStateUp = 0x01,
  kButtonStateOver = 0x02,
  kButtonStateDown = 0x04,
  kButtonStateHit = 0x08,
};

struct ButtonRecordEntry {
  uint8_t states = 0;
  uint16_t characterId = 0;
  uint16_t depth = 0;
  SMatrix matrix;
  SColorTransform colorTransform;  // identity for the first form
  uint8_t blendMode = 1;           // from version 8 with flag 0x20
  int32_t filterPosition = -1;     // of its filter list (version 8, flag 0x10), else -1
};

// Calls `visit` for each record of the button character in order until it
// returns false; stops at the end of the records, the data loaded so far or a
// read past the end. Returns the number of records visited.
template <typename Visit>
int ForEachButtonRecord(const Character* button, Visit visit);

// The non-template part: reads the record at *position; false at the end.
bool ReadButtonRecord(const Character* button, int32_t* position, ButtonRecordEntry* out);
int32_t FirstButtonRecord(const Character* button);
// Bytes of the movie buffer that the button's records and actions may use:
// the end of its tag (or of the data loaded, when that is less).
int32_t ButtonDataEnd(const Character* button);

template <typename Visit>
int ForEachButtonRecord(const Character* button, Visit visit) {
  int32_t position = FirstButtonRecord(button);
  int count = 0;
  ButtonRecordEntry entry;
  while (position >= 0 && ReadButtonRecord(button, &position, &entry)) {
    ++count;
    if (!visit(entry)) break;
  }
  return count;
}

}  // namespace vxm
