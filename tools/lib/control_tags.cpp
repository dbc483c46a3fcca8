#include "tools/lib/control_tags.h"

namespace vxm::tools {

EncodedTag EncodePlace(uint16_t characterId, uint16_t depth, const MatrixRecord& matrix,
                       const std::optional<ColorTransformRecord>& colorTransform) {
  ByteWriter w;
  w.U16(characterId);
  w.U16(depth);
  WriteMatrix(w, matrix);
  if (colorTransform) WriteColorTransform(w, *colorTransform, false);
  return {4, w.Take()};
}

Bytes EncodeClipActions(const ClipActionData& d) {
  ByteWriter w;
  bool wide = d.version >= 6;
  auto flagsWord = [&](uint32_t v) { wide ? w.U32(v) : w.U16(v); };
  w.Append(d.leading);
  uint32_t all = 0;
  for (const ClipEventRecord& r : d.records) all |= r.events;
  flagsWord(d.allEvents ? *d.allEvents : all);
  for (size_t i = 0; i < d.records.size(); ++i) {
    const ClipEventRecord& r = d.records[i];
    bool key = r.events & 0x20000;
    flagsWord(r.events);
    uint32_t length = static_cast<uint32_t>(r.actions.size()) + (key ? 1 : 0);
    w.U32(i == 0 && d.forcedLength ? *d.forcedLength : length);
    if (key) w.U8(r.keyCode);
    w.Append(r.actions);
  }
  flagsWord(0);
  return w.Take();
}

Placement PlacedAt(uint16_t characterId, uint16_t depth, int x, int y, uint16_t code) {
  Placement p;
  p.code = code;
  p.depth = depth;
  p.characterId = characterId;
  p.matrix = MatrixRecord::Translate(x * 20, y * 20);
  return p;
}

EncodedTag EncodePlacement(const Placement& p) {
  uint32_t flags = p.extraFlags;
  if (p.move) flags |= 0x01;
  if (p.characterId) flags |= 0x02;
  if (p.matrix) flags |= 0x04;
  if (p.colorTransform) flags |= 0x08;
  if (p.ratio) flags |= 0x10;
  if (p.name) flags |= 0x20;
  if (p.clipDepth) flags |= 0x40;
  if (p.clipActions) flags |= 0x80;
  if (p.filterList) flags |= 0x100;
  if (p.blendMode) flags |= 0x200;
  if (p.bitmapCache) flags |= 0x400;
  ByteWriter w;
  w.U8(flags);
  if (p.code == 70) w.U8(flags >> 8);
  w.U16(p.depth);
  if (p.characterId) w.U16(*p.characterId);
  if (p.matrix) WriteMatrix(w, *p.matrix);
  if (p.colorTransform) WriteColorTransform(w, *p.colorTransform, true);
  if (p.ratio) w.U16(*p.ratio);
  if (p.name) w.String(*p.name);
  if (p.clipDepth) w.U16(*p.clipDepth);
  if (p.code == 70) {
    if (p.filterList) w.Append(*p.filterList);
    if (p.blendMode) w.U8(*p.blendMode);
    if (p.bitmapCache) w.U8(*p.bitmapCache);
  }
  if (p.clipActions) w.Append(EncodeClipActions(*p.clipActions));
  return {p.code, w.Take()};
}

EncodedTag EncodeNamedPlacement(uint16_t characterId, uint16_t depth, const std::string& name) {
  Placement place;
  place.characterId = characterId;
  place.depth = depth;
  place.matrix = MatrixRecord::Translate(0, 0);
  place.name = name;
  return EncodePlacement(place);
}

EncodedTag EncodeRemove(uint16_t characterId, uint16_t depth) {
  ByteWriter w;
  w.U16(characterId);
  w.U16(depth);
  return {5, w.Take()};
}

EncodedTag EncodeRemove2(uint16_t depth) {
  ByteWriter w;
  w.U16(depth);
  return {28, w.Take()};
}

EncodedTag EncodeBackgroundColor(Rgba color) {
  ByteWriter w;
  WriteRgb(w, color);
  return {9, w.Take()};
}

EncodedTag EncodeFrameActions(const Bytes& actions) { return {12, actions}; }

EncodedTag EncodeFrameLabel(const std::string& label) {
  ByteWriter w;
  w.String(label);
  return {43, w.Take()};
}

EncodedTag EncodeCharacterFree(uint16_t id) {
  ByteWriter w;
  w.U16(id);
  return {3, w.Take()};
}

EncodedTag EncodeSprite(uint16_t id, const TagStream& tags, std::optional<uint16_t> frameCount, bool appendEnd) {
  ByteWriter w;
  w.U16(id);
  w.U16(frameCount ? *frameCount : static_cast<uint32_t>(tags.frameEnds()));
  w.Append(tags.bytes());
  if (appendEnd && !tags.endsWithEnd()) w.U16(0);
  return {39, w.Take()};
}

namespace {

void WriteNamedIds(ByteWriter& w, const std::vector<NamedId>& names) {
  w.U16(static_cast<uint32_t>(names.size()));
  for (const NamedId& n : names) {
    w.U16(n.first);
    w.String(n.second);
  }
}

}  // namespace

EncodedTag EncodeExports(const std::vector<NamedId>& names) {
  ByteWriter w;
  WriteNamedIds(w, names);
  return {56, w.Take()};
}

EncodedTag EncodeImports(const std::string& url, const std::vector<NamedId>& names) {
  ByteWriter w;
  w.String(url);
  WriteNamedIds(w, names);
  return {57, w.Take()};
}

EncodedTag EncodeImports2(const std::string& url, const std::vector<NamedId>& names, uint8_t reserved0,
                          uint8_t reserved1) {
  ByteWriter w;
  w.String(url);
  w.U8(reserved0);
  w.U8(reserved1);
  WriteNamedIds(w, names);
  return {71, w.Take()};
}

EncodedTag EncodeInitActions(uint16_t spriteId, const Bytes& actions) {
  ByteWriter w;
  w.U16(spriteId);
  w.Append(actions);
  return {59, w.Take()};
}

EncodedTag EncodeScriptLimits(uint16_t maxDepth, uint16_t timeoutSeconds) {
  ByteWriter w;
  w.U16(maxDepth);
  w.U16(timeoutSeconds);
  return {65, w.Take()};
}

EncodedTag EncodeTabIndex(uint16_t depth, uint16_t tabIndex) {
  ByteWriter w;
  w.U16(depth);
  w.U16(tabIndex);
  return {66, w.Take()};
}

EncodedTag EncodeMovieAttributes(uint32_t flags) {
  ByteWriter w;
  w.U32(flags);
  return {69, w.Take()};
}

EncodedTag EncodeScaleGrid(uint16_t id, const RectRecord& grid) {
  ByteWriter w;
  w.U16(id);
  WriteRect(w, grid);
  return {78, w.Take()};
}

}  // namespace vxm::tools
