// TextField's htmlText, condenseWhite and styleSheet accessors (table 104,
// reader 2k-1 / writer 2k of the 10th, 28th and 30th property).
#include "builtins/language/native_dispatchers.h"
#include "core/script/conversions.h"
#include "player/interpreter/native_call.h"
#include "core/memory/mem_alloc.h"
#include "player/display/display_object.h"
#include "player/player.h"
#include "text/fields/edit_text.h"
#include "text/formats/style_sheet_hook.h"

namespace vxm {
namespace {

// The numbers follow from FieldProperty in text_field_natives.cpp: htmlText is 10 there, so 19
// reads it and 20 writes it. Moving a property there moves its pair here.
enum HtmlAccessor {
  kGetHtmlText = 19,
  kSetHtmlText = 20,
  kGetCondenseWhite = 55,
  kSetCondenseWhite = 56,
  kGetStyleSheet = 59,
  kSetStyleSheet = 60,
};

void Invalidate(EditText* field) {
  if (field->displayObject != nullptr) field->displayObject->Invalidate();
}

// An object is stored in the field's hook, which is made on first use and reused afterwards. Any
// other value, null and undefined included, removes the hook. When a hook cannot be made, the
// field keeps its state.
void SetStyleSheet(NativeCall* call, EditText* field) {
  const ScriptValue value = call->argv[0].LookThrough();
  if (value.IsObject()) {
    StyleSheetHook* hook = field->styleSheet;
    if (hook == nullptr && (hook = StyleSheetHook::New(GarbageCollector::Of(field))) == nullptr) return;
    hook->SetSheet(value);
    field->SetStyleSheet(hook);
  } else if (StyleSheetHook* old = field->styleSheet) {
    // The field lets go of the hook before it is deleted, so that it does not keep a dangling
    // pointer.
    field->SetStyleSheet(nullptr);
    delete old;
  }
  Invalidate(field);
}

}  // namespace

void TextFieldHtmlAccessor(NativeCall* call, EditText* field) {
  if (field == nullptr) return;
  Player& player = *call->player;
  // The text read back follows the version of the field's own movie, not that of the running code.
  const int version = field->GetMovieVersion();
  switch (call->methodIndex) {
    case kGetHtmlText: {
      char* text = field->GetValueText();
      if (text != nullptr) call->result.SetStringForVersion(player, text, version);
      MemFree(text);
      return;
    }
    case kSetHtmlText: {
      if (call->argc < 1) return;
      char* text = ValueToCString(player, call->argv[0]);
      if (text == nullptr) return;
      field->SetText(text, true);
      MemFree(text);
      Invalidate(field);
      return;
    }
    case kGetCondenseWhite:
      call->result.SetBool(field->condenseWhite != 0);
      return;
    case kSetCondenseWhite:
      if (call->argc >= 1) field->condenseWhite = ToBoolean(player, call->argv[0]) ? 1 : 0;
      return;
    case kGetStyleSheet:
      // A field without a sheet leaves the call's result untouched.
      if (field->styleSheet != nullptr) call->result = field->styleSheet->GetSheet().LookThrough();
      return;
    case kSetStyleSheet:
      if (call->argc >= 1) SetStyleSheet(call, field);
      return;
    default:
      return;
  }
}

}  // namespace vxm
