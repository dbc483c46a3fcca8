// Table 113 (TextField.StyleSheet): the constructor marks the object a
// style sheet; update re-imports the fields that use it; the CSS, font
// family and colour parsers serve the script-written methods.
#include <cstring>
#include <string>
#include <vector>

#include "builtins/language/native_dispatchers.h"
#include "core/script/conversions.h"
#include "player/interpreter/native_call.h"
#include "core/memory/mem_alloc.h"
#include "core/script/script_object.h"
#include "player/player.h"
#include "text/formats/style_sheet_css.h"
#include "text/formats/style_sheet_hook.h"

namespace vxm {
namespace {

enum StyleSheetMethod {
  kConstructor = 0,
  kUpdate = 100,
  kParseCssInternal = 101,
  kParseCssFontFamily = 102,
  kParseColor = 103,
};

// The first argument as narrow text; null without one or without memory.
char* ArgumentText(NativeCall* call) {
  if (call->argc < 1) return nullptr;
  // The text belongs to the caller, which releases it with MemFree.
  return ValueToCString(*call->player, call->argv[0]);
}

// Builds an object with one property per selector, each holding an object of that selector's names
// and text values: for a selector p with the property color, script finds the value at p.color.
void ParseCssInternal(NativeCall* call) {
  Player& player = *call->player;
  call->result = ScriptValue::Null();
  char* text = ArgumentText(call);
  if (text == nullptr) return;
  std::vector<CssSelector> selectors;
  const bool ok = ParseCss(text, std::strlen(text), player.GetCurrentVersion(), &selectors);
  MemFree(text);
  if (!ok) return;
  ScriptValue result;
  if (!result.SetNewObject(player)) return;
  for (const CssSelector& selector : selectors) {
    ScriptValue style;
    if (!style.SetNewObject(player)) return;
    ScriptObject* object = style.Object();
    for (const auto& [name, value] : selector.properties) object->PutStringByName(player, name.c_str(), value.c_str());
    result.Object()->PutByName(player, selector.name.c_str(), style, 0);
  }
  // Handed to script only when complete. A failed parse or an object that cannot be made leaves
  // the null set at the start, not a partial sheet.
  call->result = result;
}

void ParseCssFontFamily(NativeCall* call) {
  call->result = ScriptValue::Null();
  char* text = ArgumentText(call);
  if (text == nullptr) return;
  const std::string list = NormalizeFontFamily(text);
  MemFree(text);
  call->result.SetStringForVersion(*call->player, list.c_str(), call->player->GetCurrentVersion());
}

// Null marks text that is not a colour, which keeps it apart from black, the number 0. An rgb of
// 0xFF8000 is returned as 16744448.
void ParseColor(NativeCall* call) {
  call->result = ScriptValue::Null();
  char* text = ArgumentText(call);
  if (text == nullptr) return;
  uint32_t rgb = 0;
  if (ParseCssColor(text, &rgb)) call->result.SetNumber(*call->player, double(rgb));
  MemFree(text);
}

}  // namespace

void StyleSheetNatives(NativeCall* call) {
  Player& player = *call->player;
  ScriptObject* self = ToObject(player, call->thisValue);
  if (self == nullptr) return;
  switch (call->methodIndex) {
    case kConstructor:
      // A plain call without new leaves the object's class as it is.
      if (call->isConstruct) self->setClassCode(kClassStyleSheet);
      return;
    case kUpdate:
      // No list of the fields using a sheet is kept here, so the refresh is given the root of the
      // display list together with the sheet to look for.
      RefreshStyleSheetUsers(player.displayList().root, self);
      return;
    case kParseCssInternal:
      ParseCssInternal(call);
      return;
    case kParseCssFontFamily:
      ParseCssFontFamily(call);
      return;
    case kParseColor:
      ParseColor(call);
      return;
    default:
      return;
  }
}

}  // namespace vxm
