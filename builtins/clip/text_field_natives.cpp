// Table 104 (TextField): the dispatcher, the constructor with its 30
// per-instance properties (reader 2k-1, writer 2k for the k-th name) and
// their accessors. The methods are in text_field_natives_methods.cpp, the
// HTML and style-sheet accessors in text_field_html_natives.cpp.
#include "builtins/clip/text_field_natives.h"

#include <algorithm>
#include <cstring>

#include "builtins/language/native_dispatchers.h"
#include "core/script/conversions.h"
#include "core/base/cstring_utils.h"
#include "player/interpreter/global_object.h"
#include "player/interpreter/native_call.h"
#include "core/memory/mem_alloc.h"
#include "core/script/script_object.h"
#include "core/script/script_string.h"
#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/player.h"
#include "text/fields/edit_text.h"
#include "text/fields/restrict_set.h"
#include "text/layout/text_extents.h"
#include "text/formats/text_format_native.h"

namespace vxm {

namespace {

// The position k of a property fixes its native numbers, 2k-1 to read and 2k to write, and its
// place k-1 in kPropertyNames. Inserting or moving an entry shifts the numbers after it, including
// those fixed in the HTML accessors' enum.
enum FieldProperty {
  kScroll = 1,
  kMaxScroll,
  kBorderColor,
  kBackgroundColor,
  kTextColor,
  kTabIndex,
  kAutoSize,
  kText,
  kType,
  kHtmlText,
  kVariable,
  kHScroll,
  kMaxHScroll,
  kMaxChars,
  kEmbedFonts,
  kHtml,
  kBorder,
  kBackground,
  kWordWrap,
  kPassword,
  kMultiline,
  kSelectable,
  kLength,
  kBottomScroll,
  kTextWidth,
  kTextHeight,
  kRestrict,
  kCondenseWhite,
  kMouseWheelEnabled,
  kStyleSheet,
  kPropertyCount = kStyleSheet,
};

constexpr const char* kPropertyNames[kPropertyCount] = {
    "scroll",  "maxscroll",    "borderColor", "backgroundColor", "textColor", "tabIndex",      "autoSize",
    "text",    "type",         "htmlText",    "variable",        "hscroll",   "maxhscroll",    "maxChars",
    "embedFonts", "html",      "border",      "background",      "wordWrap",  "password",      "multiline",
    "selectable", "length",    "bottomScroll", "textWidth",      "textHeight", "restrict",     "condenseWhite",
    "mouseWheelEnabled", "styleSheet"};

// Methods take the numbers from 100 up to, but not including, 200. The property accessors end at
// 60, so the ranges do not meet.
constexpr int32_t kFirstMethod = 100;
constexpr int32_t kCreateTextFieldIndex = 200;
constexpr int32_t kGetFontListIndex = 201;
constexpr int32_t kFirstRenderAccessor = 300;
constexpr int32_t kLastRenderAccessor = 309;

// The flag a flag property reads and writes, 0 for the others.
uint32_t FlagOf(int property) {
  switch (property) {
    case kEmbedFonts:
      return kEditEmbedFonts;
    case kHtml:
      return kEditHtml;
    case kBorder:
      return kEditBorder;
    case kBackground:
      return kEditBackground;
    case kWordWrap:
      return kEditWordWrap;
    case kPassword:
      return kEditPassword;
    case kMultiline:
      return kEditMultiline;
    // This flag has the opposite sense of the property, so both ReadProperty and WriteFlag invert
    // the value for it.
    case kSelectable:
      return kEditNoSelect;
    default:
      return 0;
  }
}

// These three are passed on by the dispatcher before ReadProperty and WriteProperty, which
// therefore have no case for them.
bool IsHtmlProperty(int property) {
  return property == kHtmlText || property == kCondenseWhite || property == kStyleSheet;
}

void SetUnsignedResult(NativeCall* call, int32_t value) {
  // Goes through uint32_t so that the upper half of the range reads as positive: a stored -1 comes
  // out as 4294967295.
  call->result.SetNumber(*call->player, static_cast<double>(static_cast<uint32_t>(value)));
}

void SetTextResult(NativeCall* call, const char* text, int version) {
  call->result.SetString(NewStringFromNarrow(*call->player, text != nullptr ? text : "", version));
}

// Compares the argument's text ignoring ASCII case.
bool ArgumentIs(Player& player, ScriptValue v, const char* text) {
  // The text is null when the conversion fails, which counts as no match.
  char* s = ValueToCString(player, v);
  const bool same = s != nullptr && StrCompareNoCase(s, text) == 0;
  MemFree(s);
  return same;
}

// Gives the new object its own accessor for each property, marks it as a text field and makes it
// the first entry of its own _listeners array. If the array cannot be made, the accessors and the
// class code remain.
void Construct(NativeCall* call, ScriptObject* self) {
  Player& player = *call->player;
  for (int i = 0; i < kPropertyCount; ++i) {
    // The loop counts from 0, so i = 0 gives scroll the numbers 1 and 2, and i = 29 gives
    // styleSheet 59 and 60.
    self->AddNativeAccessor(player, player.InternNarrow(kPropertyNames[i], 8), &TextFieldNatives,
                            uintptr_t(2 * i + 1), uintptr_t(2 * i + 2), 0);
  }
  self->setClassCode(kClassTextField);
  ScriptObject* list = NewArrayObject(player, 1);
  if (list == nullptr) return;
  ScriptValue listeners;
  listeners.SetObject(player, list);
  ScriptValue own;
  own.SetObject(player, self);
  listeners.Object()->AppendElement(player, own, 0);
  // The array is hidden from enumeration and protected from deletion by script.
  self->PutByName(player, "_listeners", listeners, kAttrDontEnum | kAttrDontDelete);
}

void ReadProperty(NativeCall* call, EditText* field, int property) {
  Player& player = *call->player;
  const int version = field->GetMovieVersion();
  // Flag properties are answered here from the field's flag word; the switch below handles the
  // others.
  if (const uint32_t flag = FlagOf(property)) {
    const bool on = field->HasFlag(flag);
    call->result.SetBool(property == kSelectable ? !on : on);
    return;
  }
  switch (property) {
    case kScroll:
      // Lines count from 0 in the field and from 1 in script, so an unscrolled field reads 1. The
      // horizontal scroll below is passed through without this shift.
      return SetUnsignedResult(call, field->scroll + 1);
    case kMaxScroll:
      return SetUnsignedResult(call, field->GetMaxScroll() + 1);
    case kBorderColor:
      return SetUnsignedResult(call, static_cast<int32_t>(RecordColorToScript(field->borderColor)));
    case kBackgroundColor:
      return SetUnsignedResult(call, static_cast<int32_t>(RecordColorToScript(field->backgroundColor)));
    case kTextColor:
      return SetUnsignedResult(call, static_cast<int32_t>(RecordColorToScript(field->currentFormat.color)));
    case kTabIndex: {
      // Signed: a negative index reads back as written.
      const int32_t tab = field->displayObject->extras().tabIndex;
      // An index of -1 means none is set and leaves the result untouched. WriteProperty stores the
      // same -1 for null and undefined.
      if (tab != -1) call->result.SetInt(player, tab);
      return;
    }
    case kAutoSize: {
      static constexpr const char* kNames[] = {"none", "left", "center", "right"};
      // The names must stand in the order of the kAutoSize values, since the stored mode is the
      // index. A value past kAutoSizeRight reads as "none".
      call->result.SetStringCopy(player, kNames[field->autoSize <= kAutoSizeRight ? field->autoSize : 0], 8);
      return;
    }
    case kText: {
      // Lines are joined with a carriage return, whatever the field uses inside. The returned text
      // is owned here and freed below.
      char* text = field->GetTextRange(0, field->length, "\r");
      SetTextResult(call, text, version);
      MemFree(text);
      return;
    }
    case kType:
      call->result.SetStringCopy(player, field->HasFlag(kEditReadOnly) ? "dynamic" : "input", 8);
      return;
    case kVariable:
      if (field->variableName != nullptr && field->variableName[0] != 0) {
        SetTextResult(call, field->variableName, version);
      } else {
        call->result = ScriptValue::Null();
      }
      return;
    case kHScroll:
      return SetUnsignedResult(call, field->hscroll);
    case kMaxHScroll:
      return SetUnsignedResult(call, field->GetMaxHScroll());
    case kMaxChars:
      // Zero stands for no limit and is reported as null.
      if (field->maxChars == 0) {
        call->result = ScriptValue::Null();
      } else {
        SetUnsignedResult(call, static_cast<int32_t>(field->maxChars));
      }
      return;
    case kLength:
      return SetUnsignedResult(call, field->length);
    case kBottomScroll:
      return SetUnsignedResult(call, field->scroll + field->VisibleLineCount());
    case kTextWidth:
      // Matrix and text are brought up to date before measuring, so that the extent is not that of
      // an earlier state. The height below needs the same two steps.
      field->UpdateMatrix();
      field->SyncFromVariable();
      return SetUnsignedResult(call, ExtentPixels(*field, field->GetTextWidth(), false));
    case kTextHeight:
      field->UpdateMatrix();
      field->SyncFromVariable();
      return SetUnsignedResult(call, ExtentPixels(*field, field->GetTextHeight(), true));
    case kRestrict:
      if (field->restrictText != nullptr) {
        SetTextResult(call, field->restrictText, version);
      } else {
        call->result = ScriptValue::Null();
      }
      return;
    case kMouseWheelEnabled:
      call->result.SetBool(field->mouseWheelEnabled != 0);
      return;
    default:
      return;
  }
}

// Sets or clears one flag from the argument's truth value and redraws the field. The caller has
// already checked that there is an argument.
void WriteFlag(NativeCall* call, EditText* field, int property, uint32_t flag) {
  Player& player = *call->player;
  bool on = ToBoolean(player, call->argv[0]);
  if (property == kSelectable) on = !on;
  const bool was = field->HasFlag(flag);
  if (on) {
    field->flags |= flag;
  } else {
    field->flags &= ~flag;
  }
  // Wrapping changes the layout, so the matrix is marked for an update, but only when the value
  // really changed.
  if (property == kWordWrap && was != on) field->matrixDirty = 1;
  // Turning embedded fonts off records in the display list that device font text is in use;
  // turning them on does not take that back.
  if (property == kEmbedFonts && !on) player.displayList().deviceFontText = true;
  InvalidateTextField(field);
}

// Null and undefined remove the restriction, which then reads as null. Text that cannot be
// converted becomes an empty restriction, which is a different state. The new text is ready before
// the old is freed, so running out of memory keeps the old restriction whole.
void WriteRestrict(NativeCall* call, EditText* field) {
  ScriptValue v = call->argv[0];
  char* text = nullptr;
  if (!v.IsNull() && !v.IsUndefined()) {
    text = ValueToCString(*call->player, v);
    if (text == nullptr) text = StrDup("");
    if (text == nullptr) return;
  }
  MemFree(field->restrictText);
  field->restrictText = text;
  // The set goes with the old text and is owned by the field, so it is deleted and cleared
  // together with it.
  delete field->restrictSet;
  field->restrictSet = nullptr;
}

// A Boolean is tested first: true means left and false none. Otherwise the argument's text is
// compared without regard to case, so "LEFT" works, and unknown text gives none.
uint32_t AutoSizeFromArgument(Player& player, ScriptValue v) {
  if (v.TypeCode() == kTypeBool) return v.BoolValue() ? kAutoSizeLeft : kAutoSizeNone;
  if (ArgumentIs(player, v, "left")) return kAutoSizeLeft;
  if (ArgumentIs(player, v, "center")) return kAutoSizeCenter;
  if (ArgumentIs(player, v, "right")) return kAutoSizeRight;
  return kAutoSizeNone;
}

// Cases that end in break reach the redraw at the bottom, while those that return skip it.
// Read-only properties such as length and textWidth have no case and are ignored.
void WriteProperty(NativeCall* call, EditText* field, int property) {
  if (call->argc < 1) return;
  Player& player = *call->player;
  ScriptValue v = call->argv[0];
  if (const uint32_t flag = FlagOf(property)) return WriteFlag(call, field, property, flag);
  switch (property) {
    case kScroll:
      field->SetScroll(static_cast<int32_t>(std::max<int64_t>(int64_t{ValueToInt32(player, v)} - 1, INT32_MIN)));
      break;
    case kBorderColor:
      field->borderColor = ScriptColorToRecord(static_cast<uint32_t>(ValueToInt32(player, v)));
      break;
    case kBackgroundColor:
      field->backgroundColor = ScriptColorToRecord(static_cast<uint32_t>(ValueToInt32(player, v)));
      break;
    case kTextColor:
      field->SetTextColor(ScriptColorToRecord(static_cast<uint32_t>(ValueToInt32(player, v))));
      break;
    case kTabIndex:
      field->displayObject->SetTabIndex(v.IsNull() || v.IsUndefined() ? -1 : ValueToInt32(player, v));
      return;
    case kAutoSize:
      field->SetAutoSize(AutoSizeFromArgument(player, v));
      break;
    case kText: {
      char* text = ValueToCString(player, v);
      SetFieldPlainText(field, text != nullptr ? text : "");
      MemFree(text);
      // The text is in place before the bound variable is updated, so the variable receives the
      // new value.
      field->UpdateBoundVariable();
      break;
    }
    case kType:
      if (ArgumentIs(player, v, "dynamic")) {
        field->flags |= kEditReadOnly;
      } else if (ArgumentIs(player, v, "input")) {
        field->flags &= ~kEditReadOnly;
      } else {
        // Any other word leaves the type as it was and causes no redraw.
        return;
      }
      break;
    case kVariable: {
      // Null, undefined and a failed conversion all give an empty name, which the reader reports
      // as null.
      char* text = v.IsNull() || v.IsUndefined() ? nullptr : ValueToCString(player, v);
      field->SetVariableName(text != nullptr ? text : "");
      MemFree(text);
      break;
    }
    case kHScroll:
      // Marks the horizontal position as set by script before it is applied.
      field->flags |= kEditScriptHScroll;
      field->SetHScroll(ValueToInt32(player, v));
      break;
    case kMaxChars: {
      const int32_t n = v.IsNull() || v.IsUndefined() ? 0 : ValueToInt32(player, v);
      field->maxChars = static_cast<uint32_t>(n);
      break;
    }
    case kRestrict:
      WriteRestrict(call, field);
      return;
    case kMouseWheelEnabled:
      field->mouseWheelEnabled = ToBoolean(player, v) ? 1 : 0;
      return;
    default:
      return;
  }
  InvalidateTextField(field);
}

}  // namespace

// Sorts calls by number: the two natives that need no field, the constructor, then methods, render
// accessors and properties, all of which need the field behind the this value. Numbers outside
// these ranges do nothing.
void TextFieldNatives(NativeCall* call) {
  const int32_t index = call->methodIndex;
  // Handled before the this value is looked at, because these two calls do not act on an existing
  // field.
  if (index == kCreateTextFieldIndex) return CreateTextField(call);
  if (index == kGetFontListIndex) return GetFontList(call);
  Player& player = *call->player;
  ScriptObject* self = ToObject(player, call->thisValue);
  if (self == nullptr) return;
  if (index == 0) {
    if (call->isConstruct) Construct(call, self);
    return;
  }
  EditText* field = TextFieldOfCall(call);
  if (field == nullptr) return;
  // A pending change of the bound variable is applied first, so that the methods and accessors
  // below work on current text.
  if (field->boundPath != nullptr && field->boundPath[0] != 0) player.FlushPendingTextVariable(field->boundPath);
  if (index >= kFirstMethod && index < kCreateTextFieldIndex) return TextFieldMethod(call, field, index);
  if (index >= kFirstRenderAccessor && index <= kLastRenderAccessor) {
    return TextFieldRenderAccessor(call, field, index);
  }
  if (index < 1 || index > 2 * kPropertyCount) return;
  // Reader and writer of a property share one number: 19 and 20 both give 10, htmlText. The parity
  // tested below tells them apart, odd for reading and even for writing.
  const int property = (index + 1) / 2;
  if (IsHtmlProperty(property)) return TextFieldHtmlAccessor(call, field);
  if (index % 2 == 1) {
    ReadProperty(call, field, property);
  } else {
    WriteProperty(call, field, property);
  }
}

}  // namespace vxm
