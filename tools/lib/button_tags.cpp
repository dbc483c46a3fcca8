#include "tools/lib/button_tags.h"

namespace vxm::tools {

EncodedTag EncodeButton(const ButtonDef& b) {
  ByteWriter w;
  w.U16(b.id);
  size_t offsetField = 0;
  if (b.secondForm) {
    w.U8(b.menuFlags);
    offsetField = w.size();
    w.U16(0);
  }
  for (const ButtonRecord& r : b.records) {
    uint32_t flags = r.states & 0x0F;
    if (r.filterList) flags |= 0x10;
    if (r.blendMode) flags |= 0x20;
    w.U8(flags);
    w.U16(r.characterId);
    w.U16(r.depth);
    WriteMatrix(w, r.matrix);
    if (b.secondForm) WriteColorTransform(w, r.colorTransform, true);
    if (r.filterList) w.Append(*r.filterList);
    if (r.blendMode) w.U8(*r.blendMode);
  }
  w.U8(0);
  if (!b.secondForm) {
    w.Append(b.actions);
    return {7, w.Take()};
  }
  uint32_t actionOffset = b.condActions.empty() ? 0 : static_cast<uint32_t>(w.size() - offsetField);
  w.PatchU16(offsetField, b.forcedActionOffset ? *b.forcedActionOffset : actionOffset);
  for (size_t i = 0; i < b.condActions.size(); ++i) {
    const ButtonCondAction& a = b.condActions[i];
    bool last = i + 1 == b.condActions.size();
    w.U16(last ? 0 : static_cast<uint32_t>(4 + a.actions.size()));
    w.U16(a.conditions);
    w.Append(a.actions);
  }
  return {34, w.Take()};
}

EncodedTag EncodeButtonSound(uint16_t buttonId, const std::array<ButtonSoundSlot, 4>& slots) {
  ByteWriter w;
  w.U16(buttonId);
  for (const ButtonSoundSlot& s : slots) {
    w.U16(s.soundId);
    if (s.soundId != 0) WriteSoundInfo(w, s.info);
  }
  return {17, w.Take()};
}

EncodedTag EncodeButtonColor(uint16_t buttonId, const std::vector<ColorTransformRecord>& transforms) {
  ByteWriter w;
  w.U16(buttonId);
  for (const ColorTransformRecord& ct : transforms) WriteColorTransform(w, ct, false);
  return {23, w.Take()};
}

}  // namespace vxm::tools
