// Math functions and the globals isNaN and isFinite.
#include <cmath>

#include "builtins/language/native_dispatchers.h"
#include "core/script/conversions.h"
#include "player/interpreter/native_call.h"
#include "core/base/random.h"
#include "player/player.h"
#include "player/player_globals.h"

namespace vxm {
namespace {

// Evaluates the math functions on at most two arguments. Both are converted before the switch,
// whichever function was asked for, and a missing one becomes NaN. Numeric cases leave their
// answer in r for the shared SetNumber at the end, while the NaN and finiteness tests set a
// boolean and return at once. An unknown index yields NaN.
enum MathMethod {
  kAbs, kMin, kMax, kSin, kCos, kAtan2, kTan, kExp, kLog, kSqrt, kRound, kRandom,
  kFloor, kCeil, kAtan, kAsin, kAcos, kPow, kIsNaN, kIsFinite,
};

// Scales an integer from 0 to 2^31 - 1 into the range from 0 up to, but not including, 1; 2^30
// gives 0.5.
constexpr double kTwoToMinus31 = 4.656612873077393e-10;

double Argument(NativeCall* call, int i) {
  return i < call->argc ? ValueToNumber(*call->player, call->argv[i]) : NAN;
}

double Minimum(NativeCall* call, double x, double y) {
  // Only a call without arguments gets infinity. With one argument y is already NaN, so a minimum
  // of just 5 is NaN.
  if (call->argc == 0) return INFINITY;
  if (std::isnan(x) || std::isnan(y)) return NAN;
  return x < y ? x : y;
}

double Maximum(NativeCall* call, double x, double y) {
  if (call->argc == 0) return -INFINITY;
  // Tested first because comparisons with NaN are false: for x NaN and y 3 the line below would
  // give 3.
  if (std::isnan(x) || std::isnan(y)) return NAN;
  return y < x ? x : y;
}

}  // namespace

void MathNatives(NativeCall* call) {
  Player& player = *call->player;
  double x = Argument(call, 0);
  double y = Argument(call, 1);
  double r;
  switch (call->methodIndex) {
    case kAbs: r = std::fabs(x); break;
    case kMin: r = Minimum(call, x, y); break;
    case kMax: r = Maximum(call, x, y); break;
    case kSin: r = std::sin(x); break;
    case kCos: r = std::cos(x); break;
    case kAtan2: r = std::atan2(x, y); break;
    case kTan: r = std::tan(x); break;
    case kExp: r = std::exp(x); break;
    case kLog: r = std::log(x); break;
    case kSqrt: r = std::sqrt(x); break;
    // Halves go towards positive infinity: 2.5 gives 3 and -2.5 gives -2.
    case kRound: r = std::floor(x + 0.5); break;
    case kRandom: r = NextRandom(&player.globals()->random) * kTwoToMinus31; break;
    case kFloor: r = std::floor(x); break;
    case kCeil: r = std::ceil(x); break;
    case kAtan: r = std::atan(x); break;
    case kAsin: r = std::asin(x); break;
    case kAcos: r = std::acos(x); break;
    case kPow: r = std::pow(x, y); break;
    case kIsNaN: call->result.SetBool(std::isnan(x)); return;
    case kIsFinite: call->result.SetBool(std::isfinite(x)); return;
    default: r = NAN; break;
  }
  call->result.SetNumber(player, r);
}

}  // namespace vxm
