// Encoders of placements (with every optional field and clip actions),
// removals, frame tags, sprites, exports and imports and the small
// movie-wide settings tags.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/lib/movie_records.h"
#include "tools/lib/tag_stream.h"

namespace vxm::tools {

// PlaceCharacter (4); the colour transform (without alpha) is optional.
EncodedTag EncodePlace(uint16_t characterId, uint16_t depth, const MatrixRecord& matrix,
                       const std::optional<ColorTransformRecord>& colorTransform = std::nullopt);

struct ClipEventRecord {
  uint32_t events = 0;  // 0x20000 keyPress writes the key code
  uint8_t keyCode = 0;
  Bytes actions;
};

// Clip-action data: a leading tag stream (normally just the End word), the
// all-events flags (u16 below version 6, u32 from 6), the event records and
// the terminating zero flags.
struct ClipActionData {
  int version = 6;
  Bytes leading = {0, 0};
  std::optional<uint32_t> allEvents;  // default: OR of the records
  std::vector<ClipEventRecord> records;
  std::optional<uint32_t> forcedLength;  // of the first record
};
Bytes EncodeClipActions(const ClipActionData& data);

// PlaceCharacter2 (26) and PlaceCharacter3 (70). Flag bits follow the
// optional fields; `extraFlags` ORs in more (e.g. second-byte bits 0x08/0x10).
struct Placement {
  uint16_t code = 26;
  bool move = false;
  uint16_t depth = 1;
  std::optional<uint16_t> characterId;
  std::optional<MatrixRecord> matrix;
  std::optional<ColorTransformRecord> colorTransform;  // with alpha
  std::optional<uint16_t> ratio;
  std::optional<std::string> name;
  std::optional<uint16_t> clipDepth;
  std::optional<Bytes> filterList;  // raw filter-list record (code 70)
  std::optional<uint8_t> blendMode;   // code 70
  std::optional<uint8_t> bitmapCache; // code 70
  std::optional<ClipActionData> clipActions;
  uint16_t extraFlags = 0;
};
EncodedTag EncodePlacement(const Placement& place);
// A new placement of the character at the depth, moved to (x, y) in pixels,
// in the placement tag of the code (26, or 70 for one that may carry filters
// and blend modes).
Placement PlacedAt(uint16_t characterId, uint16_t depth, int x, int y, uint16_t code = 26);
// A new placement of the character at the depth, named, with an identity matrix.
EncodedTag EncodeNamedPlacement(uint16_t characterId, uint16_t depth, const std::string& name);

EncodedTag EncodeRemove(uint16_t characterId, uint16_t depth);  // 5
EncodedTag EncodeRemove2(uint16_t depth);                       // 28
EncodedTag EncodeBackgroundColor(Rgba color);                   // 9
EncodedTag EncodeFrameActions(const Bytes& actions);            // 12
EncodedTag EncodeFrameLabel(const std::string& label);          // 43
EncodedTag EncodeCharacterFree(uint16_t id);                    // 3

// SpriteDef (39): the frame count (FrameEnd tags of the stream unless
// forced) and the nested tag stream (an End is added unless it has one).
EncodedTag EncodeSprite(uint16_t id, const TagStream& tags, std::optional<uint16_t> frameCount = std::nullopt,
                        bool appendEnd = true);

using NamedId = std::pair<uint16_t, std::string>;
EncodedTag EncodeExports(const std::vector<NamedId>& names);  // 56
EncodedTag EncodeImports(const std::string& url, const std::vector<NamedId>& names);  // 57
EncodedTag EncodeImports2(const std::string& url, const std::vector<NamedId>& names,
                          uint8_t reserved0 = 1, uint8_t reserved1 = 0);  // 71
EncodedTag EncodeInitActions(uint16_t spriteId, const Bytes& actions);  // 59
EncodedTag EncodeScriptLimits(uint16_t maxDepth, uint16_t timeoutSeconds);  // 65
EncodedTag EncodeTabIndex(uint16_t depth, uint16_t tabIndex);  // 66
EncodedTag EncodeMovieAttributes(uint32_t flags);  // 69
EncodedTag EncodeScaleGrid(uint16_t id, const RectRecord& grid);  // 78

}  // namespace vxm::tools
