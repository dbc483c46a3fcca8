// Table 100 (escape, unescape, parseInt, parseFloat, trace and the unbound
// markup escape) and table 9 (updateAfterEvent).
#include <cmath>
#include <limits>
#include <string>

#include "builtins/language/global_number_parsing.h"
#include "builtins/language/native_dispatchers.h"
#include "core/base/code_pages.h"
#include "core/script/conversions.h"
#include "player/interpreter/native_call.h"
#include "player/actions/use_codepage.h"
#include "core/memory/mem_alloc.h"
#include "core/base/number_text.h"
#include "core/base/string_buffer.h"
#include "core/base/text_conversion.h"
#include "net/url_variables.h"
#include "player/player.h"

namespace vxm {

namespace {

enum GlobalFunction { kEscape = 0, kUnescape = 1, kParseInt = 2, kParseFloat = 3, kTrace = 4, kXmlEscape = 5 };

void Escape(NativeCall* call, const char* text, int version) {
  Player& player = *call->player;
  char* converted = nullptr;
  // In code page mode the escapes must stand for code page bytes, so the text is converted first.
  // Only the converted copy is freed here; the original belongs to GlobalFunctionNatives.
  if (version >= 6 && IsUseCodepage(player)) {
    converted = Utf8ToMultiByte(text);
    if (converted == nullptr) return;
    text = converted;
  }
  const std::string out = EscapeAllButAlphanumerics(text);
  MemFree(converted);
  call->result.SetStringForVersion(player, out.c_str(), version);
}

void Unescape(NativeCall* call, const char* text, int version) {
  Player& player = *call->player;
  const bool codepage = version >= 6 && IsUseCodepage(player);
  StringBuffer out("");
  const char* p = text;
  while (*p != 0) {
    // A '%' among the last two characters ends the text.
    if (p[0] == '%' && (p[1] == 0 || p[2] == 0)) break;
    // The test above guarantees two characters after a '%', so the decoder cannot run past the
    // end. "ab%4" stops at the '%' and gives "ab".
    p = DecodeUrlChar(p, &out, version, codepage, false, false);
  }
  if (!codepage) {
    call->result.SetStringForVersion(player, out.Data(), version);
    return;
  }
  // In code page mode the decoded bytes are not UTF-8 yet. They are gathered completely before
  // converting, since one character may span several escapes.
  const int encoding = GetAnsiCodePageIsMultiByte() ? kEncodingSystem : kEncoding1252;
  char* utf8 = ConvertTextToUtf8(reinterpret_cast<const uint8_t*>(out.Data()), out.Length(), encoding);
  if (utf8 == nullptr) return;
  call->result.SetStringForVersion(player, utf8, version);
  MemFree(utf8);
}

void ParseInt(NativeCall* call, const char* text) {
  Player& player = *call->player;
  double value;
  const bool hex = HasHexPrefix(text);
  const char* digits = text;
  bool negative = false;
  // The digit reader knows no prefix, so prefix and sign are stepped over here and the sign is
  // applied at the end: "-0x1F" reads "1F" as 31 and returns -31.
  if (hex) {
    negative = text[0] == '-';
    digits = text + (text[0] == '+' || text[0] == '-' ? 3 : 2);
  }
  if (call->argc >= 2) {
    // A given radix wins, yet a hexadecimal prefix is still skipped: "0x10" with radix 10 gives
    // 10.
    value = ParseIntDigitsRadix(digits, ValueToInt32(player, call->argv[1]));
  } else if (hex) {
    value = ParseIntDigitsRadix(digits, 16);
  } else {
    // Passes the whole text, sign included, as the reader handles it and negative is still false.
    // "-017" is octal and gives -15; "019" is not and gives 19.
    value = ParseIntDigitsRadix(text, IsOctalText(text) ? 8 : 10);
  }
  if (negative) value = -value;
  call->result.SetNumber(player, value);
}

void ParseFloat(NativeCall* call, const char* text) {
  double value = 0;
  // A return of 0 means no number was read, which scripts see as NaN.
  if (ParseNumber(text, &value, false) == 0) value = std::numeric_limits<double>::quiet_NaN();
  call->result.SetNumber(*call->player, value);
}

void XmlEscape(NativeCall* call, const char* text, int version) {
  StringBuffer out("");
  for (const char* p = text; *p != 0; ++p) {
    switch (*p) {
      case '&': out.AppendText("&amp;"); break;
      case '<': out.AppendText("&lt;"); break;
      case '>': out.AppendText("&gt;"); break;
      case '"': out.AppendText("&quot;"); break;
      case '\'': out.AppendText("&apos;"); break;
      default: out.AppendChar(*p); break;
    }
  }
  call->result.SetStringForVersion(*call->player, out.Data(), version);
}

}  // namespace

void GlobalFunctionNatives(NativeCall* call) {
  // Without an argument, or with an unknown index, the result stays untouched.
  if (call->argc < 1 || call->methodIndex < kEscape || call->methodIndex > kXmlEscape) return;
  Player& player = *call->player;
  // Converted once for all the functions, so even trace has the effects of turning its argument
  // into a string.
  char* text = ValueToCString(player, call->argv[0]);
  if (text == nullptr) return;
  const int version = player.GetCurrentVersion();
  switch (call->methodIndex) {
    case kEscape: Escape(call, text, version); break;
    case kUnescape: Unescape(call, text, version); break;
    case kParseInt: ParseInt(call, text); break;
    case kParseFloat: ParseFloat(call, text); break;
    case kTrace: break;  // the text is discarded
    case kXmlEscape: XmlEscape(call, text, version); break;
    default: break;
  }
  // The helpers only borrow the text, so they must neither free it nor keep a pointer to it.
  MemFree(text);
}

// Only raises a flag on the player; nothing is redrawn inside this call.
void UpdateAfterEventNative(NativeCall* call) { call->player->updateAfterEventPending = true; }

}  // namespace vxm
