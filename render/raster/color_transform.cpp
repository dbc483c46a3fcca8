/*
 * Applies 8.8 multipliers and additions to colour words, pixels and gradient ramps, either
 * directly or through lookup tables. The direct methods and Concat trust flags to tell an
 * identity, so Classify must run after a field is changed by hand. The table path ignores flags:
 * BuildTransformTable picks a mode from the fields, and ApplyChannelTables then follows that mode.
 */
#include "render/raster/color_transform.h"

#include "render/raster/raster_tables.h"

namespace vxm {

namespace {
// Keeps the low 16 bits instead of saturating: 40000 becomes -25536.
inline int16_t Wrap16(int32_t v) { return int16_t(uint16_t(uint32_t(v))); }
inline int Scale(int c, int multiplier) { return (c * multiplier) >> 8; }
}  // namespace

void SColorTransform::SetIdentity() { *this = SColorTransform{}; }

void SColorTransform::Classify() {
  flags = 0;
  if (alphaMul != 256 || redMul != 256 || greenMul != 256 || blueMul != 256) flags |= kHasMultiply;
  if (alphaAdd != 0 || redAdd != 0 || greenAdd != 0 || blueAdd != 0) flags |= kHasAdd;
}

void SColorTransform::Concat(const SColorTransform& inner) {
  if (inner.flags == 0) return;
  // An identity takes over inner whole, flags included.
  if (flags == 0) {
    *this = inner;
    return;
  }
  auto channel = [](int16_t& mul, int16_t& add, int16_t innerMul, int16_t innerAdd) {
    // The addition comes first because it needs this transform's old multiplier. With mul 128, add
    // 10 and inner mul 128, add 20, the result is mul 64, add 20: colour 200 gives 50 + 20 = 70,
    // as the two steps would. Nothing is clamped between the steps, so results can differ where
    // the inner one alone would leave 0..255.
    add = Wrap16(int32_t(add) + ((int32_t(innerAdd) * mul) >> 8));
    mul = Wrap16((int32_t(innerMul) * mul) >> 8);
  };
  channel(alphaMul, alphaAdd, inner.alphaMul, inner.alphaAdd);
  channel(redMul, redAdd, inner.redMul, inner.redAdd);
  channel(greenMul, greenAdd, inner.greenMul, inner.greenAdd);
  channel(blueMul, blueAdd, inner.blueMul, inner.blueAdd);
  // Multipliers can cancel, as 512 and 128 do to 256, so the flags are worked out afresh.
  Classify();
}

bool SColorTransform::Equals(const SColorTransform& o) const {
  return flags == o.flags && alphaMul == o.alphaMul && alphaAdd == o.alphaAdd && redMul == o.redMul &&
         redAdd == o.redAdd && greenMul == o.greenMul && greenAdd == o.greenAdd && blueMul == o.blueMul &&
         blueAdd == o.blueAdd;
}

uint32_t SColorTransform::ApplyToColor(uint32_t word) const {
  if (flags == 0) return word;
  uint32_t r = uint32_t(ClampByte(Scale(word & 0xFF, redMul) + redAdd));
  uint32_t g = uint32_t(ClampByte(Scale((word >> 8) & 0xFF, greenMul) + greenAdd));
  uint32_t b = uint32_t(ClampByte(Scale((word >> 16) & 0xFF, blueMul) + blueAdd));
  uint32_t a = uint32_t(ClampByte(Scale(word >> 24, alphaMul) + alphaAdd));
  return (a << 24) | (b << 16) | (g << 8) | r;
}

// Transforms the lanes as they stand, without dividing colours by alpha first, unlike the
// premultiplied table mode.
void SColorTransform::ApplyToPixels(LaneColor* lanes, int n) const {
  if (flags == 0) return;
  const bool scale = (flags & kHasMultiply) != 0;
  auto lane = [scale](uint32_t v, int mul, int add) {
    return uint32_t(ClampByte((scale ? Scale(int(v), mul) : int(v)) + add));
  };
  for (int i = 0; i < n; ++i) {
    LaneColor& c = lanes[i];
    c = LaneColor::Make(lane(c.Blue(), blueMul, blueAdd), lane(c.Green(), greenMul, greenAdd),
                        lane(c.Red(), redMul, redAdd), lane(c.Alpha(), alphaMul, alphaAdd));
  }
}

void SColorTransform::ApplyToRamp(uint32_t* entries, uint8_t* count) const {
  if (flags == 0) return;
  if (*count > 16) *count = 16;
  for (int i = 0; i < *count; ++i) entries[i] = ApplyToColor(entries[i]);
}

// The range of alphaMul lets ApplyChannelTables multiply two lanes in one word. An identity passes
// too.
bool SColorTransform::IsAlphaScaleOnly() const {
  return redMul == 256 && greenMul == 256 && blueMul == 256 && alphaAdd == 0 && redAdd == 0 && greenAdd == 0 &&
         blueAdd == 0 && alphaMul >= 0 && alphaMul <= 256;
}

void BuildChannelTable(int multiplier, int addition, uint8_t table[256]) {
  // Carries the addition in 8.8 form, so each entry costs one add. With multiplier 128 and
  // addition 10, entry 200 is (2560 + 25600) >> 8 = 110.
  int32_t acc = addition * 256;
  for (int c = 0; c < 256; ++c, acc += multiplier) table[c] = uint8_t(ClampByte(acc >> 8));
}

void BuildTransformTable(const SColorTransform& t, ChannelTable* table, bool forLayer, bool fillTransparent) {
  // Tested first, so forLayer and fillTransparent have no effect here. The channel tables stay
  // unwritten; this mode reads only multipliers[3].
  if (t.IsAlphaScaleOnly()) {
    table->mode = ChannelTable::kModeAlphaScale;
    table->multipliers[3] = t.alphaMul;
    return;
  }
  BuildChannelTable(t.redMul, t.redAdd, table->red);
  BuildChannelTable(t.greenMul, t.greenAdd, table->green);
  BuildChannelTable(t.blueMul, t.blueAdd, table->blue);
  BuildChannelTable(t.alphaMul, t.alphaAdd, table->alpha);
  // A fully transparent pixel stays so even with a positive alphaAdd, and the premultiplied mode
  // then never looks up a reciprocal for alpha 0.
  table->alpha[0] = 0;
  const int16_t muls[4] = {t.blueMul, t.greenMul, t.redMul, t.alphaMul};
  const int16_t adds[4] = {t.blueAdd, t.greenAdd, t.redAdd, t.alphaAdd};
  for (int i = 0; i < 4; ++i) {
    table->multipliers[i] = muls[i];
    table->additions[i] = adds[i];
  }
  if (forLayer) table->mode = ChannelTable::kModePremultiplied;
  else
    table->mode = (t.alphaMul < 256 || t.alphaAdd < 0 || fillTransparent) ? ChannelTable::kModePremultiplied
                                                                        : ChannelTable::kModePlain;
}

void ApplyChannelTables(const ChannelTable& t, LaneColor* lanes, int n) {
  switch (t.mode) {
    case ChannelTable::kModePlain:
      for (int i = 0; i < n; ++i) {
        LaneColor& c = lanes[i];
        c = LaneColor::Make(t.blue[c.Blue() & 0xFF], t.green[c.Green() & 0xFF], t.red[c.Red() & 0xFF],
                            t.alpha[c.Alpha() & 0xFF]);
      }
      break;
    case ChannelTable::kModePremultiplied:
      for (int i = 0; i < n; ++i) {
        LaneColor& c = lanes[i];
        uint32_t a = c.Alpha() & 0xFF;
        uint32_t a2 = t.alpha[a];
        // Clears the colours as well, so none remain under zero alpha.
        if (a2 == 0) {
          c = LaneColor{0, 0};
          continue;
        }
        // Alpha 255 gives 256, which returns the table's value unchanged after the shift.
        uint32_t k = a2 + 1;
        auto lane = [&](uint32_t v, const uint8_t* table) {
          // The tables expect colours not multiplied by alpha, so that is undone first; at alpha
          // 255 there is nothing to undo. The mask keeps the index within the table.
          uint32_t u = a == 255 ? (v & 0xFF) : ((v * gUnpremultiplyReciprocals[a]) >> 8) & 255;
          return (table[u] * k) >> 8;
        };
        c = LaneColor::Make(lane(c.Blue(), t.blue), lane(c.Green(), t.green), lane(c.Red(), t.red), a2);
      }
      break;
    case ChannelTable::kModeAlphaScale: {
      // Scaling colours along with alpha keeps the pixel premultiplied: k = 128 takes a lane of
      // 200 to 100.
      uint32_t k = uint32_t(t.multipliers[3]);
      for (int i = 0; i < n; ++i) {
        LaneColor& c = lanes[i];
        c.bg = ((c.bg * k) >> 8) & kLaneMask;
        c.ra = ((c.ra * k) >> 8) & kLaneMask;
      }
      break;
    }
    default:
      break;
  }
}

}  // namespace vxm
