// Script geometry objects made by natives as their results: each maker
// constructs the class at its dotted path (a script may have replaced it)
// with the given values and stores the object as the call's result. When the
// path names no constructor the result is left as it was.
#pragma once

#include <cstdint>

namespace vxm {

struct NativeCall;
struct ScriptValue;
struct SColorTransform;
struct SMatrix;

// new PATH(numbers...) with at most 8 numbers; false when PATH names no
// constructor or it made no object.
bool ConstructScriptClass(NativeCall* call, const char* path, const double* numbers, int count);
// new PATH(args...) with at most 8 values of any kind.
bool ConstructScriptClassWithValues(NativeCall* call, const char* path, const ScriptValue* args, int count);

// new vexil.geom.Rectangle(x, y, width, height)
bool NewScriptRectangle(NativeCall* call, int32_t x, int32_t y, int32_t width, int32_t height);
// new vexil.geom.Point(x, y)
bool NewScriptPoint(NativeCall* call, int32_t x, int32_t y);
// new vexil.geom.Matrix(a, b, c, d, tx / 20, ty / 20): the translation in pixels.
bool NewScriptMatrix(NativeCall* call, const SMatrix& matrix);
// new vexil.geom.ColorTransform of the multipliers / 256 and the additions.
bool NewScriptColorTransform(NativeCall* call, const SColorTransform& transform);

}  // namespace vxm
