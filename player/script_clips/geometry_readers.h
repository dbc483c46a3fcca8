// Geometry records read out of script objects (the own members x, y,
// width, height, or a..d, tx, ty), for the natives that take rectangles,
// points and matrices.
#pragma once

#include <cstdint>

#include "core/script/script_value.h"

namespace vxm {

class ScriptRuntime;
struct SMatrix;

struct ScriptRectRecord {
  int32_t x = 0;
  int32_t width = 0;
  int32_t y = 0;
  int32_t height = 0;
};

struct ScriptPointRecord {
  int32_t x = 0;
  int32_t y = 0;
};

// 1 when every member was found; a missing member ends the read with 0 and
// the members read before it stay stored. Numbers are truncated toward zero;
// a rectangle's width is trunc(x + width) - trunc(x) (height the same), a
// matrix's tx and ty are twips (pixels x 20, truncated).
int ReadRectObject(ScriptRuntime& rt, ScriptValue value, ScriptRectRecord* out);
int ReadPointObject(ScriptRuntime& rt, ScriptValue value, ScriptPointRecord* out);
// The matrix starts as the identity (float terms under version-8 rules).
int ReadMatrixObject(ScriptRuntime& rt, ScriptValue value, SMatrix* out, bool version8Rules);

}  // namespace vxm
