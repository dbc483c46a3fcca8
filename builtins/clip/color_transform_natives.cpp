// Table 1105 (vexil.geom.ColorTransform): the constructor, concat and the
// channel accessors (getter 2k + 101, setter 2k + 102).
#include <cmath>
#include <cstdint>

#include "builtins/clip/color_transform_value.h"
#include "builtins/language/native_dispatchers.h"
#include "builtins/language/value_helpers.h"
#include "core/script/conversions.h"
#include "player/interpreter/native_call.h"
#include "core/script/script_object.h"
#include "player/player.h"

namespace vxm {
namespace {

// Accessor subtracts 101 from the index: halving the rest gives the channel and an odd rest means
// a setter. 104 leaves 3, which is the setter of channel 1, redMultiplier.
enum ColorTransformMethod { kConstructor = 0, kConcat = 1, kFirstAccessor = 101 };

// The accessors in binding order; rgb comes last.
double ColorTransformRecord::*const kChannels[] = {
    &ColorTransformRecord::alphaMultiplier, &ColorTransformRecord::redMultiplier,
    &ColorTransformRecord::greenMultiplier, &ColorTransformRecord::blueMultiplier,
    &ColorTransformRecord::alphaOffset,     &ColorTransformRecord::redOffset,
    &ColorTransformRecord::greenOffset,     &ColorTransformRecord::blueOffset,
};
// One past the last entry of kChannels, so rgb has to be handled before the table is indexed.
constexpr int kRgbAccessor = 8;

ScriptObject* ThisObject(NativeCall* call) {
  return call->thisValue.IsObject() ? call->thisValue.Object() : nullptr;
}

// Null stands both for a missing argument and for one that is not a ColorTransform.
ColorTransformRecord* ArgumentRecord(NativeCall* call, int i) {
  if (i >= call->argc) return nullptr;
  ScriptValue v = call->argv[i].LookThrough();
  return v.IsObject() ? GetColorTransformRecord(v.Object()) : nullptr;
}

void Construct(NativeCall* call) {
  Player& player = *call->player;
  ScriptObject* self = ThisObject(call);
  if (!call->isConstruct || self == nullptr) return;
  // A new record changes no colour: multipliers 1, offsets 0. It stays that way for one to seven
  // numbers, which are ignored.
  ColorTransformRecord record;
  if (call->argc >= 8) {
    double n[8];
    for (int i = 0; i < 8; ++i) n[i] = ValueToNumber(player, call->argv[i]);
    // The arguments come as red, green, blue, alpha, unlike kChannels, where alpha is first.
    record.redMultiplier = n[0];
    record.greenMultiplier = n[1];
    record.blueMultiplier = n[2];
    record.alphaMultiplier = n[3];
    record.redOffset = n[4];
    record.greenOffset = n[5];
    record.blueOffset = n[6];
    record.alphaOffset = n[7];
  } else if (call->argc == 1 && ArgumentRecord(call, 0) != nullptr) {
    // The values are copied, so the two objects stay independent.
    record = *ArgumentRecord(call, 0);
  }
  AttachColorTransformRecord(self, record);
}

void Concat(ColorTransformRecord* self, const ColorTransformRecord& second) {
  auto channel = [](double& offset, double& multiplier, double secondOffset, double secondMultiplier) {
    // The offset must be computed first, because it needs the old multiplier. With offset 10 and
    // multiplier 0.5, a second transform of 20 and 2 gives offset 20 and multiplier 1, the effect
    // of applying the second and then this one. Its values are passed by value, so an object can
    // be concatenated with itself.
    offset = secondOffset * multiplier + offset;
    multiplier = secondMultiplier * multiplier;
  };
  channel(self->redOffset, self->redMultiplier, second.redOffset, second.redMultiplier);
  channel(self->greenOffset, self->greenMultiplier, second.greenOffset, second.greenMultiplier);
  channel(self->blueOffset, self->blueMultiplier, second.blueOffset, second.blueMultiplier);
  channel(self->alphaOffset, self->alphaMultiplier, second.alphaOffset, second.alphaMultiplier);
}

void Accessor(NativeCall* call, ColorTransformRecord* record, int index) {
  Player& player = *call->player;
  int accessor = index / 2;
  bool setter = index % 2 == 1;
  if (accessor > kRgbAccessor) return;
  if (accessor == kRgbAccessor) {
    if (!setter) {
      // The offsets are not masked, so one outside 0 to 255 runs into its neighbour: green 256
      // with red and blue 0 reads as 65536. Unsigned arithmetic keeps the shifts defined for
      // negative offsets.
      uint32_t rgb = (static_cast<uint32_t>(TruncateToInt32(record->redOffset)) << 8 |
                      static_cast<uint32_t>(TruncateToInt32(record->greenOffset))) << 8 |
                     static_cast<uint32_t>(TruncateToInt32(record->blueOffset));
      call->result.SetInt(player, static_cast<int32_t>(rgb));
    } else if (call->argc >= 1) {
      int32_t v = ValueToInt32(player, call->argv[0]);
      // As the colour multipliers become 0, the offsets alone give the colour; both alpha fields
      // stay.
      record->redMultiplier = record->greenMultiplier = record->blueMultiplier = 0;
      record->redOffset = (v >> 16) & 255;
      record->greenOffset = (v >> 8) & 255;
      record->blueOffset = v & 255;
    }
    return;
  }
  // A reference, so the setter writes straight into the object's record.
  double& field = record->*kChannels[accessor];
  if (!setter) call->result.SetNumber(player, field);
  else if (call->argc >= 1) field = ValueToNumber(player, call->argv[0]);
}

}  // namespace

void ColorTransformNatives(NativeCall* call) {
  int method = call->methodIndex;
  // The constructor comes before the record lookup, since it is what creates the record.
  if (method == kConstructor) return Construct(call);
  ColorTransformRecord* record = GetColorTransformRecord(ThisObject(call));
  if (record == nullptr) return;
  if (method == kConcat) {
    if (const ColorTransformRecord* second = ArgumentRecord(call, 0)) Concat(record, *second);
    return;
  }
  if (method >= kFirstAccessor) Accessor(call, record, method - kFirstAccessor);
}

}  // namespace vxm
