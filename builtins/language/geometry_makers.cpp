/*
 * Builds script geometry objects by running the constructor that a dotted path names. The makers
 * at the end turn native values into numbers for ConstructScriptClass, which wraps them as script
 * values and passes them to ConstructScriptClassWithValues. That function resolves the class,
 * pushes the arguments on the interpreter's stack, runs the call and takes the new object from the
 * stack. Once it has noted the stack depth, every way out restores it.
 */
#include "builtins/language/geometry_makers.h"

#include "player/interpreter/action_interpreter.h"
#include "player/interpreter/function_call.h"
#include "player/interpreter/interpreter_state.h"
#include "player/interpreter/native_call.h"
#include "player/script_clips/target_paths.h"
#include "core/base/matrix.h"
#include "core/script/script_object.h"
#include "core/script/value_stack.h"
#include "player/player.h"
#include "render/raster/color_transform.h"

namespace vxm {

namespace {

// Also the size of the value array in ConstructScriptClass; a color transform uses all eight.
constexpr int kMaxMakerArguments = 8;

}  // namespace

bool ConstructScriptClassWithValues(NativeCall* call, const char* path, const ScriptValue* args, int count) {
  Player& player = *call->player;
  if (count > kMaxMakerArguments || player.abortFlag) return false;
  ScriptValue cls = ScriptValue::Undefined();
  ScriptValue holder = ScriptValue::Undefined();
  if (GetPathVariable(player, call->target, player.InternCString(path), &cls, &holder, 0) != 1) return false;
  cls = cls.LookThrough();
  if (!cls.IsObject()) return false;
  ScriptObject* constructor = cls.Object();
  // The new object, linked to the class by the call (the machine stack
  // keeps it alive meanwhile).
  ScriptObject* object = NewScriptObject(player, 4);
  if (object == nullptr) return false;
  InterpreterState* state = GetInterpreterState(player);
  if (state == nullptr) return false;
  ValueStack& stack = *state->stack();
  // Everything above this mark belongs to this call.
  const uint32_t depth = stack.count();
  // The first argument ends on top.
  for (int i = count; i > 0; --i) {
    if (!stack.Push(args[i - 1])) {
      // Drops the arguments already pushed, so a failed push leaves nothing behind for the
      // surrounding script.
      stack.Truncate(depth);
      return false;
    }
  }
  // When the call answers 1, DoActions has to run before the stack is read, or the result would
  // not be there yet.
  if (CallMethodByName(player, object, call->target, "", count, true, constructor, 0, false) == 1) {
    ActionInterpreter::DoActions(player, true);
  }
  // A result exists only above the mark: with depth 5 the count must be at least 6. After an
  // abort, whatever lies there is discarded.
  if (player.abortFlag || stack.count() <= depth) {
    stack.Truncate(depth);
    return false;
  }
  ScriptValue made = stack.Pop();
  stack.Truncate(depth);
  const bool isObject = made.IsObject();
  // The result is borrowed: the caller pushes it (counting it) before the
  // zero count table is next worked off.
  if (isObject) call->result = made;
  made.Release();
  return isObject;
}

bool ConstructScriptClass(NativeCall* call, const char* path, const double* numbers, int count) {
  // Must come before the loop, which would otherwise write past the array.
  if (count > kMaxMakerArguments) return false;
  Player& player = *call->player;
  ScriptValue values[kMaxMakerArguments] = {};
  for (int i = 0; i < count; ++i) values[i].SetNumber(player, numbers[i]);
  const bool made = ConstructScriptClassWithValues(call, path, values, count);
  // Each value set above is released whether or not an object was made.
  for (int i = 0; i < count; ++i) values[i].Release();
  return made;
}

bool NewScriptRectangle(NativeCall* call, int32_t x, int32_t y, int32_t width, int32_t height) {
  const double n[] = {double(x), double(y), double(width), double(height)};
  return ConstructScriptClass(call, "vexil.geom.Rectangle", n, 4);
}

bool NewScriptPoint(NativeCall* call, int32_t x, int32_t y) {
  const double n[] = {double(x), double(y)};
  return ConstructScriptClass(call, "vexil.geom.Point", n, 2);
}

bool NewScriptMatrix(NativeCall* call, const SMatrix& m) {
  // Dividing by 20.0 keeps fractions of a pixel: 50 becomes 2.5.
  const double n[] = {m.GetA(), m.GetB(), m.GetC(), m.GetD(), m.tx / 20.0, m.ty / 20.0};
  return ConstructScriptClass(call, "vexil.geom.Matrix", n, 6);
}

bool NewScriptColorTransform(NativeCall* call, const SColorTransform& t) {
  // A multiplier of 256 becomes 1.0 and 128 becomes 0.5, while the additions pass unscaled.
  const double n[] = {t.redMul / 256.0, t.greenMul / 256.0, t.blueMul / 256.0, t.alphaMul / 256.0,
                      double(t.redAdd), double(t.greenAdd), double(t.blueAdd), double(t.alphaAdd)};
  return ConstructScriptClass(call, "vexil.geom.ColorTransform", n, 8);
}

}  // namespace vxm
