// Table 666 (Stage): the accessor pairs of scaleMode, align, width, height
// and showMenu over the player's view settings.
#include <string>

#include "builtins/language/native_dispatchers.h"
#include "core/script/conversions.h"
#include "core/base/cstring_utils.h"
#include "player/interpreter/native_call.h"
#include "core/memory/mem_alloc.h"
#include "player/player.h"
#include "render/display/stage_view.h"

namespace vxm {

namespace {

enum StageAccessor {
  kGetScaleMode = 1, kSetScaleMode = 2, kGetAlign = 3, kSetAlign = 4, kGetWidth = 5, kSetWidth = 6,
  kGetHeight = 7, kSetHeight = 8, kGetShowMenu = 9, kSetShowMenu = 10,
};

constexpr uint32_t kAlignBits = kAlignLeft | kAlignRight | kAlignTop | kAlignBottom;

bool EqualsNoCase(const char* a, const char* b) {
  for (; *a != 0 && *b != 0; ++a, ++b) {
    char x = *a >= 'A' && *a <= 'Z' ? char(*a + 32) : *a;
    char y = *b >= 'A' && *b <= 'Z' ? char(*b + 32) : *b;
    if (x != y) return false;
  }
  return *a == *b;
}

int32_t ScaleModeOfName(const char* name) {
  if (EqualsNoCase(name, "noBorder")) return int32_t{kScaleNoBorder};
  if (EqualsNoCase(name, "exactFit")) return int32_t{kScaleExactFit};
  if (EqualsNoCase(name, "noScale")) return int32_t{kScaleNoScale};
  return int32_t{kScaleShowAll};
}

void SetText(NativeCall* call, const char* text) {
  call->result.SetStringForVersion(*call->player, text, call->player->GetCurrentVersion());
}

void GetScaleMode(NativeCall* call) {
  static const char* const kNames[] = {"showAll", "noBorder", "exactFit", "noScale"};
  const int32_t mode = call->player->scaleMode & int32_t{kScaleModeMask};
  SetText(call, mode < 4 ? kNames[mode] : "");
}

void SetScaleMode(NativeCall* call) {
  Player& player = *call->player;
  if (call->argc < 1) return;
  char* text = ValueToCString(player, call->argv[0]);
  if (text == nullptr) return;
  const int32_t mode = ScaleModeOfName(text);
  MemFree(text);
  if (mode == (player.scaleMode & int32_t{kScaleModeMask})) return;
  player.scaleMode = (player.scaleMode & ~int32_t{kScaleModeMask}) | mode;
  player.RecalcView(2);
}

void GetAlign(NativeCall* call) {
  const uint32_t flags = call->player->viewFlags;
  std::string text;
  if (flags & kAlignLeft) text += 'L';
  if (flags & kAlignTop) text += 'T';
  if (flags & kAlignRight) text += 'R';
  if (flags & kAlignBottom) text += 'B';
  SetText(call, text.c_str());
}

void SetAlign(NativeCall* call) {
  Player& player = *call->player;
  if (call->argc < 1) return;
  char* text = ValueToCString(player, call->argv[0]);
  if (text == nullptr) return;
  uint32_t bits = 0;
  for (const char* p = text; *p != 0; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c >= 97) c = static_cast<unsigned char>(c - 32);
    if (c == 'L') bits |= kAlignLeft;
    if (c == 'T') bits |= kAlignTop;
    if (c == 'R') bits |= kAlignRight;
    if (c == 'B') bits |= kAlignBottom;
  }
  MemFree(text);
  if (bits == (player.viewFlags & kAlignBits)) return;
  player.viewFlags = (player.viewFlags & ~kAlignBits) | bits;
  player.RecalcView(2);
}

void SetShowMenu(NativeCall* call) {
  Player& player = *call->player;
  if (call->argc < 1) return;
  const bool show = ToBoolean(player, call->argv[0]);
  if (show == player.showMenu) return;
  player.showMenu = show;
  player.SendHostCommand("VXCommand:showmenu", show ? "true" : "false");
}

}  // namespace

void StageNatives(NativeCall* call) {
  Player& player = *call->player;
  switch (call->methodIndex) {
    case kGetScaleMode: GetScaleMode(call); return;
    case kSetScaleMode: SetScaleMode(call); return;
    case kGetAlign: GetAlign(call); return;
    case kSetAlign: SetAlign(call); return;
    case kGetWidth: call->result.SetNumber(player, player.stageWidth); return;
    case kGetHeight: call->result.SetNumber(player, player.stageHeight); return;
    case kGetShowMenu: call->result.SetBool(player.showMenu); return;
    case kSetShowMenu: SetShowMenu(call); return;
    case kSetWidth:
    case kSetHeight:
    default: return;
  }
}

}  // namespace vxm
