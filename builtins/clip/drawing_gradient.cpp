// The gradient arguments of beginGradientFill and lineGradientStyle: type,
// colour/alpha/ratio arrays, the matrix in its three forms, spread,
// interpolation and focal point.
#include <cmath>
#include <cstring>

#include "builtins/clip/drawing_natives.h"
#include "core/script/conversions.h"
#include "core/base/float_to_int.h"
#include "player/script_clips/geometry_readers.h"
#include "player/interpreter/native_call.h"
#include "core/base/matrix.h"
#include "core/memory/mem_alloc.h"
#include "core/script/prop_entry.h"
#include "core/script/script_object.h"
#include "player/display/drawing_commands.h"
#include "player/player.h"

namespace vxm {

namespace {

constexpr double kGradientUnits = 1638.4;  // a gradient square of 32768 twips

enum GradientWord : int32_t {
  kLinearRgb = 0x200,
  kSpreadReflect = 0x800,
  kSpreadRepeat = 0x1000,
};

// The argument's text equals `text` (case-sensitive).
bool TextIs(PlayerCore& player, ScriptValue v, const char* text) {
  char* s = ValueToCString(player, v);
  const bool same = s != nullptr && std::strcmp(s, text) == 0;
  MemFree(s);
  return same;
}

bool Member(PlayerCore& player, ScriptObject* object, const char* name, double* out) {
  PropEntry* e = object->GetPropertyByName(player, name);
  if (e == nullptr) return false;
  *out = ValueToNumber(player, e->value);
  return true;
}

// Scale and rotation terms in 16.16 or, under the version-8 rules, floats.
void SetTerms(SMatrix* m, double a, double b, double c, double d, bool v8) {
  SMatrix::SetIdentity(m, v8);
  SMatrix::SetA(m, a);
  SMatrix::SetB(m, b);
  SMatrix::SetC(m, c);
  SMatrix::SetD(m, d);
}

// The "box" form: rotation by r radians, then a scale of w and h over the
// gradient square, centred on the box.
bool ReadBoxMatrix(PlayerCore& player, ScriptObject* object, SMatrix* out, bool v8) {
  double x, y, w, h, r;
  if (!Member(player, object, "x", &x) || !Member(player, object, "y", &y) || !Member(player, object, "w", &w) ||
      !Member(player, object, "h", &h) || !Member(player, object, "r", &r)) {
    return false;
  }
  // r is in radians (r x 57.29577951308232 degrees).
  const double radians = r;
  const double sx = w / kGradientUnits, sy = h / kGradientUnits;
  const double cs = std::cos(radians), sn = std::sin(radians);
  // Rotation first, then the scale: x' = sx (cos x - sin y), y' = sy (sin x + cos y).
  SetTerms(out, sx * cs, sy * sn, -sx * sn, sy * cs, v8);
  out->tx = TruncateToLow32((x + w / 2) * 20);
  out->ty = TruncateToLow32((y + h / 2) * 20);
  return true;
}

// The older form with members a, b, d, e, g and h.
bool ReadLetterMatrix(PlayerCore& player, ScriptObject* object, SMatrix* out, bool v8) {
  double a, b, d, e, g, h;
  if (!Member(player, object, "a", &a) || !Member(player, object, "b", &b) || !Member(player, object, "d", &d) ||
      !Member(player, object, "e", &e) || !Member(player, object, "g", &g) || !Member(player, object, "h", &h)) {
    return false;
  }
  SetTerms(out, a / kGradientUnits, b / kGradientUnits, d / kGradientUnits, e / kGradientUnits, v8);
  out->tx = TruncateToLow32(g * 20);
  out->ty = TruncateToLow32(h * 20);
  return true;
}

bool ReadGradientMatrix(PlayerCore& player, ScriptValue value, SMatrix* out) {
  const bool v8 = player.Version8RulesApply();
  if (ReadMatrixScaled(player, value, out, 20)) return true;
  ScriptObject* object = value.LookThrough().Object();
  if (PropEntry* type = object->GetPropertyByName(player, "matrixType")) {
    return TextIs(player, type->value, "box") && ReadBoxMatrix(player, object, out, v8);
  }
  return ReadLetterMatrix(player, object, out, v8);
}

// One entry of a colour, alpha or ratio array by the version's rules.
double Entry(PlayerCore& player, ScriptObject* array, int i, bool v8, bool asNumber) {
  ScriptValue v = ScriptValue::Undefined();
  array->GetElement(player, i, &v);
  if (v8) return asNumber ? ValueToNumber(player, v) : ValueToInt32(player, v);
  if (!v.IsInt() && !v.IsDouble()) return 0;
  return std::trunc(v.NumberValue());
}

}  // namespace

bool ReadMatrixScaled(PlayerCore& player, ScriptValue value, SMatrix* out, int unitsPerPixel) {
  SMatrix m;
  if (!ReadMatrixObject(player, value, &m, player.Version8RulesApply())) return false;
  *out = m;
  if (unitsPerPixel == 20) return true;
  const double k = unitsPerPixel * 0.05;
  SMatrix::SetA(out, m.GetA() * k);
  SMatrix::SetB(out, m.GetB() * k);
  SMatrix::SetC(out, m.GetC() * k);
  SMatrix::SetD(out, m.GetD() * k);
  out->tx = static_cast<int32_t>(int64_t{m.tx} * unitsPerPixel / 20);
  out->ty = static_cast<int32_t>(int64_t{m.ty} * unitsPerPixel / 20);
  return true;
}

void DrawGradientFromArguments(NativeCall* call, DrawingCommands* commands, bool line) {
  PlayerCore& player = *call->player;
  const SMatrix none;
  if (call->argc < 1 || call->argv[0].LookThrough().IsUndefined()) {
    commands->BeginGradientFill(true, 0, nullptr, nullptr, nullptr, none, true, 0, line);
    return;
  }
  const bool v8 = player.GetCurrentVersion() >= 8;
  const int argc = call->argc;
  if (!(argc == 5 || (v8 && argc >= 5 && argc <= 8))) return;
  int32_t word = 0;
  if (argc >= 6) {
    if (TextIs(player, call->argv[5], "reflect")) word |= kSpreadReflect;
    else if (TextIs(player, call->argv[5], "repeat")) word |= kSpreadRepeat;
  }
  if (argc >= 7 && TextIs(player, call->argv[6], "linearRGB")) word |= kLinearRgb;
  const bool linear = TextIs(player, call->argv[0], "linear");
  const bool radial = TextIs(player, call->argv[0], "radial");
  if (!linear && !radial) return;
  if (radial && argc == 8) {
    double f = std::trunc(ValueToNumber(player, call->argv[7]) * 255);
    if (!(f >= -255)) f = -255;  // NaN too
    if (f > 255) f = 255;
    word |= static_cast<int32_t>(f) & 0x1FF;
  }
  ScriptObject* arrays[3];
  for (int i = 0; i < 3; ++i) {
    ScriptValue v = call->argv[1 + i].LookThrough();
    if (!v.IsObject()) return;
    arrays[i] = v.Object();
  }
  int32_t count = arrays[0]->GetLength(player);
  if (arrays[1]->GetLength(player) != count || arrays[2]->GetLength(player) != count) return;
  if (!call->argv[4].LookThrough().IsObject()) return;
  const int32_t limit = v8 ? 16 : 8;
  if (count > limit) count = limit;
  if (count < 0) count = 0;
  uint32_t colors[16];
  double alphas[16];
  int32_t ratios[16];
  for (int32_t i = 0; i < count; ++i) {
    colors[i] = static_cast<uint32_t>(TruncateInt32(Entry(player, arrays[0], i, v8, false)));
    alphas[i] = Entry(player, arrays[1], i, v8, true);
    ratios[i] = TruncateInt32(Entry(player, arrays[2], i, v8, false));
  }
  SMatrix matrix;
  if (!ReadGradientMatrix(player, call->argv[4], &matrix)) return;
  commands->BeginGradientFill(linear, count, colors, alphas, ratios, matrix, false, word, line);
}

}  // namespace vxm
