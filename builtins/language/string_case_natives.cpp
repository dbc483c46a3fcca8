// Table 102: upper (index 0) or lower case of the this value's narrow
// text; only ASCII letters change, multi-byte characters are skipped whole.
#include "builtins/language/native_dispatchers.h"
#include "core/base/code_pages.h"
#include "core/script/conversions.h"
#include "player/interpreter/native_call.h"
#include "core/memory/mem_alloc.h"
#include "player/player.h"

namespace vxm {

namespace {

// Bytes of the UTF-8 sequence a lead byte starts (1 for ASCII and strays).
int Utf8SequenceLength(uint8_t lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

}  // namespace

void StringCaseNatives(NativeCall* call) {
  Player& player = *call->player;
  int version = player.GetCurrentVersion();
  char* text = ValueToCString(player, call->thisValue);
  if (text == nullptr) return;
  bool upper = call->methodIndex == 0;
  for (char* p = text; *p != '\0';) {
    auto byte = static_cast<uint8_t>(*p);
    int skip = 1;
    if (version >= 6) {
      skip = Utf8SequenceLength(byte);
    } else if (IsDbcsLeadByte(byte)) {
      skip = 2;
    }
    if (skip > 1) {
      // Never past the terminator of a cut-off sequence.
      for (int i = 0; i < skip && *p != '\0'; ++i) ++p;
      continue;
    }
    if (upper && byte >= 'a' && byte <= 'z') *p = static_cast<char>(byte - 32);
    if (!upper && byte >= 'A' && byte <= 'Z') *p = static_cast<char>(byte + 32);
    ++p;
  }
  call->result.SetStringForVersion(player, text, version);
  MemFree(text);
}

}  // namespace vxm
