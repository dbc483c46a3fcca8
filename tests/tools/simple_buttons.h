// Buttons of the test movies: one character shown in all four states.
#pragma once

#include <cstdint>

#include "tools/lib/button_tags.h"

namespace vxm::tools {

// Button `id` showing character `characterId` up, over, down and as its hit
// area; conditions and sounds are the caller's to add.
inline ButtonDef OneStateButton(uint16_t id, uint16_t characterId) {
  ButtonDef button;
  button.id = id;
  ButtonRecord record;
  record.states = 0x0F;
  record.characterId = characterId;
  button.records.push_back(record);
  return button;
}

}  // namespace vxm::tools
