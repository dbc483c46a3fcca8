/*
 * Ties a block of eight doubles to a script object and turns it into the renderer's 16-bit
 * transform. The object's native data holds the block's address, and its class code tells that
 * this data may be read as such a record, so the lookup tests the code before it casts. Conversion
 * uses the same lookup and leaves its output untouched when it fails.
 */
#include "builtins/clip/color_transform_value.h"

#include <cmath>
#include <cstdint>
#include <new>

#include "core/memory/mem_alloc.h"
#include "core/script/script_object.h"
#include "render/raster/color_transform.h"

namespace vxm {
namespace {

void FreeRecord(ScriptObject*, uintptr_t data) { MemFree(reinterpret_cast<void*>(data)); }

// Truncation toward zero into a signed 16-bit value (wrapping like the
// processor's store of the low half).
int16_t ToInt16(double d) {
  // Written as a negation so that NaN gives 0 too. A multiplier of 300 arrives as 76800 and wraps
  // to 11264.
  if (!(d > -2147483649.0 && d < 2147483648.0)) return 0;
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(static_cast<int32_t>(d))));
}

}  // namespace

ColorTransformRecord* GetColorTransformRecord(const ScriptObject* object) {
  if (object == nullptr || object->classCode() != kClassColorTransform) return nullptr;
  return reinterpret_cast<ColorTransformRecord*>(object->rare().nativeData);
}

bool AttachColorTransformRecord(ScriptObject* object, const ColorTransformRecord& record) {
  // Allocating first keeps the old record when memory runs out. The argument must not refer to
  // that old record, which is freed before the copy is made.
  void* block = MemAlloc(sizeof(ColorTransformRecord));
  if (block == nullptr) return false;
  if (ColorTransformRecord* old = GetColorTransformRecord(object)) MemFree(old);
  object->SetNativeData(reinterpret_cast<uintptr_t>(new (block) ColorTransformRecord(record)));
  object->SetFinalizer(&FreeRecord);
  object->setClassCode(kClassColorTransform);
  return true;
}

bool ValueToColorTransform(ScriptValue value, SColorTransform* out) {
  value = value.LookThrough();
  const ColorTransformRecord* r = value.IsObject() ? GetColorTransformRecord(value.Object()) : nullptr;
  if (r == nullptr) return false;
  out->redMul = ToInt16(r->redMultiplier * 256);
  out->greenMul = ToInt16(r->greenMultiplier * 256);
  out->blueMul = ToInt16(r->blueMultiplier * 256);
  out->alphaMul = ToInt16(r->alphaMultiplier * 256);
  out->redAdd = ToInt16(r->redOffset);
  out->greenAdd = ToInt16(r->greenOffset);
  out->blueAdd = ToInt16(r->blueOffset);
  out->alphaAdd = ToInt16(r->alphaOffset);
  out->Classify();
  return true;
}

}  // namespace vxm
