// Encoders of button definitions (both forms), their records and condition
// actions, and the button sound and colour completions.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "tools/lib/movie_records.h"
#include "tools/lib/tag_stream.h"

namespace vxm::tools {

struct ButtonRecord {
  uint8_t states = 0x01;  // 0x1 up, 0x2 over, 0x4 down, 0x8 hit area
  uint16_t characterId = 0;
  uint16_t depth = 1;
  MatrixRecord matrix;
  ColorTransformRecord colorTransform;  // second form only (with alpha)
  std::optional<Bytes> filterList;      // raw filter-list record, flag 0x10
  std::optional<uint8_t> blendMode;     // flag 0x20
};

struct ButtonCondAction {
  uint16_t conditions = 0;  // bit (1 << transition), key code in bits 9..15
  Bytes actions;            // raw bytecode
};

struct ButtonDef {
  uint16_t id = 1;
  bool secondForm = true;  // code 34, else code 7
  uint8_t menuFlags = 0;   // second form
  std::vector<ButtonRecord> records;
  Bytes actions;                             // first form: the release actions
  std::vector<ButtonCondAction> condActions;  // second form
  std::optional<uint16_t> forcedActionOffset;
};
EncodedTag EncodeButton(const ButtonDef& button);

// ButtonSoundDef: four slots; a slot without a sound writes id 0.
struct ButtonSoundSlot {
  uint16_t soundId = 0;
  SoundInfoRecord info;
};
EncodedTag EncodeButtonSound(uint16_t buttonId, const std::array<ButtonSoundSlot, 4>& slots);

// ButtonColorDef: one colour transform without alpha per record.
EncodedTag EncodeButtonColor(uint16_t buttonId, const std::vector<ColorTransformRecord>& transforms);

}  // namespace vxm::tools
