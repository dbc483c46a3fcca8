// Table 1066 (System.setClipboard): the text of the one argument onto the
// clipboard, in the narrow form of the calling movie's version.
#include <string>

#include "builtins/language/native_dispatchers.h"
#include "core/script/conversions.h"
#include "core/base/code_pages.h"
#include "player/interpreter/native_call.h"
#include "core/memory/mem_alloc.h"
#include "platform/window/clipboard_store.h"
#include "player/player.h"

namespace vxm {

void SetClipboardNative(NativeCall* call) {
  Player& player = *call->player;
  if (call->methodIndex != 0 || call->argc != 1) return;
  char* text = ValueToCString(player, call->argv[0]);
  if (text == nullptr) return;
  // Old movies' narrow text is in the system code page; the store is UTF-8.
  char* utf8 = player.GetCurrentVersion() >= 6 ? nullptr : MultiByteToUtf8(text, 6);
  ClipboardSetUtf8(utf8 != nullptr ? utf8 : text);
  MemFree(utf8);
  MemFree(text);
}

}  // namespace vxm
