// Table 13 (System.IME): each method forwards to the player's input-method
// operations.
#include <cstring>

#include "builtins/language/native_dispatchers.h"
#include "core/script/conversions.h"
#include "player/interpreter/native_call.h"
#include "core/memory/mem_alloc.h"
#include "player/player.h"

namespace vxm {

namespace {

enum ImeMethod {
  kGetEnabled = 0, kSetEnabled = 1, kGetConversionMode = 2, kSetConversionMode = 3,
  kSetCompositionString = 4, kDoConversion = 5,
};

// The conversion modes by the number the player's operations use.
constexpr const char* kModeNames[] = {
    "ALPHANUMERIC_HALF", "ALPHANUMERIC_FULL", "JAPANESE_HIRAGANA", "JAPANESE_KATAKANA_HALF",
    "JAPANESE_KATAKANA_FULL", "CHINESE", "KOREAN", "UNKNOWN",
};
// Counted from the table, so a new mode must go before "UNKNOWN", which has to stay last for
// kUnknownMode to point at it.
constexpr int kModeCount = sizeof(kModeNames) / sizeof(kModeNames[0]);
constexpr int kUnknownMode = kModeCount - 1;

// Names must match exactly, case included; anything else becomes the unknown mode, 7.
int ModeOfName(const char* name) {
  for (int i = 0; i < kModeCount; ++i) {
    if (std::strcmp(name, kModeNames[i]) == 0) return i;
  }
  return kUnknownMode;
}

bool IsString(ScriptValue v) { return v.IsStringOrName(); }

}  // namespace

void ImeNatives(NativeCall* call) {
  Player& player = *call->player;
  switch (call->methodIndex) {
    case kGetEnabled: call->result.SetBool(player.GetImeOpen() != 0); return;
    case kSetEnabled:
      call->result.SetBool(false);
      // Only a real boolean is accepted. A number or string is not converted and leaves the answer
      // false.
      if (call->argc >= 1 && call->argv[0].TypeCode() == kTypeBool) {
        call->result.SetBool(player.SetImeOpen(call->argv[0].BoolValue() ? 1 : 0) != 0);
      }
      return;
    case kGetConversionMode: {
      int mode = player.GetImeConversionMode();
      // The player's number is checked before it indexes the table; a value such as -1 or 8 reads
      // as "UNKNOWN".
      if (mode < 0 || mode >= kModeCount) mode = kUnknownMode;
      call->result.SetStringForVersion(player, kModeNames[mode], player.GetCurrentVersion());
      return;
    }
    case kSetConversionMode:
    // Both setters share the string test, the conversion and the release of the text, and differ
    // only in the operation called.
    case kSetCompositionString: {
      call->result.SetBool(false);
      // Tested before the conversion, so an object or number is refused instead of being turned
      // into text.
      if (call->argc < 1 || !IsString(call->argv[0])) return;
      // A composition needs a focused text field to go to; setting the mode does not.
      if (call->methodIndex == kSetCompositionString && player.input.textFocus == nullptr) return;
      char* text = ValueToCString(player, call->argv[0]);
      if (text == nullptr) return;
      const int answer = call->methodIndex == kSetConversionMode ? player.SetImeConversionMode(ModeOfName(text))
                                                                 : player.SetImeComposition(text);
      // Any nonzero answer from the player counts as success.
      call->result.SetBool(answer != 0);
      MemFree(text);
      return;
    }
    case kDoConversion: call->result.SetBool(player.IsImeInstalled()); return;
    default: return;
  }
}

}  // namespace vxm
