// The answers of System.IME on this desktop, shared by the window program
// and the headless runner: whether an input method runs; its mode is never
// known (the number of "UNKNOWN" among the conversion modes); switching,
// mode changes, composition text and conversions are refused.
#pragma once

namespace vxm {

constexpr int kImeModeUnknown = 7;

// 1 when an input method runs, else 0.
int ImeOpenAnswer();

}  // namespace vxm
