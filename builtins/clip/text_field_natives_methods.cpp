// TextField methods: replaceSel, get/set(New)TextFormat, removeTextField,
// getDepth, replaceText, getFontList, and the text-rendering accessors.
#include <algorithm>
#include <cstring>

#include "builtins/clip/movie_clip_natives.h"
#include "builtins/clip/text_field_natives.h"
#include "builtins/clip/text_format_natives.h"
#include "core/script/conversions.h"
#include "player/interpreter/global_object.h"
#include "player/interpreter/native_call.h"
#include "core/memory/mem_alloc.h"
#include "core/script/script_object.h"
#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/player.h"
#include "text/antialias/aa_settings_render.h"
#include "text/layout/device_font_names.h"
#include "text/fields/edit_text.h"
#include "text/formats/text_format_native.h"

namespace vxm {

namespace {

// Carries out script calls on an existing text field, chosen by a numeric index. TextFieldMethod
// handles text, formats, depth and removal; TextFieldRenderAccessor reads and writes the rendering
// settings of the field's display object. Text is replaced through the field's selection, and
// formats travel as TextFormatNative objects that are wrapped for script on the way out. Edits to
// existing text, its format or its rendering finish with InvalidateTextField, while calls with
// missing or unusable arguments mostly return without touching the result.
enum FieldMethod {
  kReplaceSel = 100,
  kGetTextFormat = 101,
  kSetTextFormat = 102,
  kRemoveTextField = 103,
  kGetNewTextFormat = 104,
  kSetNewTextFormat = 105,
  kGetDepth = 106,
  kReplaceText = 107,
};

// Readers are even and each writer is its reader plus one; the accessor relies on this parity.
enum RenderAccessor {
  kGridFitTypeGet = 300,
  kGridFitTypeSet = 301,
  kAntiAliasTypeGet = 302,
  kAntiAliasTypeSet = 303,
  kThicknessGet = 304,
  kThicknessSet = 305,
  kSharpnessGet = 306,
  kSharpnessSet = 307,
  // The filters accessors are served like a clip's.
  kFiltersGet = 308,
};
// A name's position is the value stored in the settings, so the order matters. The accessor spells
// out the counts 3 and 2 itself, and they must follow any change to these lists.
constexpr const char* kGridFitNames[] = {"none", "pixel", "subpixel"};
constexpr const char* kAntiAliasNames[] = {"normal", "advanced"};
constexpr int32_t kClipFiltersGet = 417;
// Depths given to fields by scripts end here.
constexpr int32_t kScriptDepthEnd = 1064960;

// The index of the name that the argument's text is exactly; -1 for none.
int32_t RenderTypeFromText(Player& player, ScriptValue v, const char* const* names, int32_t count) {
  // The comparison is case-sensitive, so "Pixel" gives -1 and the caller keeps the old setting.
  char* text = ValueToCString(player, v);
  int32_t found = -1;
  for (int32_t i = 0; text != nullptr && i < count && found < 0; ++i) {
    if (std::strcmp(text, names[i]) == 0) found = i;
  }
  MemFree(text);
  return found;
}

// Stops at INT32_MAX, where adding one would overflow.
int32_t NextIndex(int32_t i) { return i == INT32_MAX ? i : i + 1; }

// The text of an argument in the movie's narrow encoding into the selection.
void ReplaceSelectionWith(Player& player, EditText* field, ScriptValue v) {
  char* text = ValueToCString(player, v);
  const char* s = text != nullptr ? text : "";
  // The length is capped before the cast so that a huge text cannot turn into a negative count.
  field->InsertNarrow(s, static_cast<int32_t>(std::min<size_t>(std::strlen(s), INT32_MAX)), false);
  MemFree(text);
}

void GetFormat(NativeCall* call, EditText* field, int32_t index) {
  Player& player = *call->player;
  // This function owns the new object until NewTextFormatValue succeeds and ties it to a script
  // object; on failure it has to be deleted here.
  TextFormatNative* native = TextFormatNative::New(player);
  if (native == nullptr) return;
  if (index == kGetNewTextFormat) {
    field->GetNewTextFormat(native);
  } else {
    int32_t begin = 0;
    int32_t end = field->length;
    if (call->argc >= 1) {
      begin = ValueToInt32(player, call->argv[0]);
      // One index means a single character: argument 5 reads the range 5 to 6. Without arguments
      // the whole text is read.
      end = call->argc >= 2 ? ValueToInt32(player, call->argv[1]) : NextIndex(begin);
    }
    field->GetTextFormat(native, begin, end);
  }
  ScriptValue value;
  if (NewTextFormatValue(player, native, &value)) {
    call->result = value;
  } else {
    delete native;
  }
}

void SetFormat(NativeCall* call, EditText* field, int32_t index) {
  Player& player = *call->player;
  // A field with a style sheet refuses formats from script, for existing and for new text alike.
  if (field->styleSheet != nullptr || call->argc < 1) return;
  int32_t begin = 0;
  int32_t end = 0;
  ScriptValue format;
  // The format is the last argument used: (begin, end, format), (index, format) or (format) alone.
  if (call->argc >= 3) {
    begin = ValueToInt32(player, call->argv[0]);
    end = ValueToInt32(player, call->argv[1]);
    format = call->argv[2];
  } else if (call->argc == 2) {
    begin = ValueToInt32(player, call->argv[0]);
    end = NextIndex(begin);
    format = call->argv[1];
  } else {
    // The pair -1, -1 stands for the format of text still to be entered. A lone format for
    // setTextFormat covers the whole text instead.
    begin = index == kSetTextFormat ? 0 : -1;
    end = index == kSetTextFormat ? field->length : -1;
    format = call->argv[0];
  }
  const TextFormatNative* native = format.IsObject() ? TextFormatNativeOf(format.Object()) : nullptr;
  if (native == nullptr) return;
  // The test looks at the numbers and not at the index, so setTextFormat(-1, -1, format) also ends
  // up here. Existing text is unchanged, hence no redraw.
  if (begin == -1 && end == -1) {
    field->SetNewTextFormat(*native);
    return;
  }
  field->SetTextFormat(*native, begin, end);
  InvalidateTextField(field);
}

void ReplaceText(NativeCall* call, EditText* field) {
  Player& player = *call->player;
  if (call->argc < 3 || field->styleSheet != nullptr) return;
  const int32_t begin = ValueToInt32(player, call->argv[0]);
  const int32_t end = ValueToInt32(player, call->argv[1]);
  // Equal indexes pass and make a pure insertion; the end is not compared with the text length
  // here.
  if (begin < 0 || begin > end) return;
  int32_t low = 0, high = 0;
  field->GetSelectionRange(&low, &high);
  // InsertNarrow works on the selection, so the range is selected for the replacement and the
  // user's own selection is put back afterwards, with its old index numbers.
  field->SetSelection(begin, end, true);
  ReplaceSelectionWith(player, field, call->argv[2]);
  field->SetSelection(low, high, true);
  InvalidateTextField(field);
}

}  // namespace

void TextFieldMethod(NativeCall* call, EditText* field, int32_t index) {
  Player& player = *call->player;
  DisplayObject* object = field->displayObject;
  switch (index) {
    case kReplaceSel:
      if (field->styleSheet != nullptr || call->argc < 1) return;
      ReplaceSelectionWith(player, field, call->argv[0]);
      InvalidateTextField(field);
      return;
    case kGetTextFormat:
    case kGetNewTextFormat:
      return GetFormat(call, field, index);
    case kSetTextFormat:
    case kSetNewTextFormat:
      return SetFormat(call, field, index);
    case kRemoveTextField:
      // Limits removal to depths scripts can assign: 16384 up to 1064959, which script sees as 0
      // to 1048575. Fields outside that range stay. Nothing may use the field after the removal.
      if (object->depth >= kTextFieldDepthOffset && object->depth < kScriptDepthEnd && object->parent != nullptr) {
        player.displayList().RemoveAtDepth(object->parent, object->depth);
      }
      return;
    case kGetDepth:
      // Undoes the offset added at creation, so 16385 reads as 1. The 64-bit subtraction keeps
      // very low depths from overflowing.
      call->result.SetNumber(player, static_cast<double>(int64_t{object->depth} - kTextFieldDepthOffset));
      return;
    case kReplaceText:
      return ReplaceText(call, field);
    default:
      return;
  }
}

void GetFontList(NativeCall* call) {
  Player& player = *call->player;
  ScriptObject* list = NewArrayObject(player, 0);
  if (list == nullptr) return;
  ScriptValue array;
  array.SetObject(player, list);
  EnumDeviceFontNames(player, list, player.GetCurrentVersion());
  call->result = array;
}

void TextFieldRenderAccessor(NativeCall* call, EditText* field, int32_t index) {
  // Filters need no text settings, so they are passed on before those are fetched: 308 maps to 417
  // and 309 to 418.
  if (index >= kFiltersGet) {
    MovieClipCacheAccessor(call, kClipFiltersGet + (index - kFiltersGet));
    return;
  }
  Player& player = *call->player;
  TextRenderSettings* settings = GetTextRenderSettings(field->displayObject);
  if (settings == nullptr) return;
  const bool reader = index % 2 == 0;
  switch (index) {
    case kGridFitTypeGet:
    case kAntiAliasTypeGet: {
      const bool grid = index == kGridFitTypeGet;
      const uint32_t stored = grid ? settings->gridFitType : settings->antiAliasType;
      const uint32_t unset = grid ? uint32_t{kTextGridUnset} : uint32_t{kAntiAliasUnset};
      // A setting that script has not chosen reads as the value the settings object works out for
      // itself.
      const uint32_t type = stored != unset ? stored : grid ? settings->GetGridFitType() : settings->GetAntiAliasType();
      const char* const* names = grid ? kGridFitNames : kAntiAliasNames;
      const uint32_t count = grid ? 3 : 2;
      // The bound protects the name table; a type without a name leaves the result as it was.
      if (type < count) call->result.SetStringCopy(player, names[type], 8);
      return;
    }
    case kGridFitTypeSet:
    case kAntiAliasTypeSet: {
      if (call->argc < 1) return;
      const bool grid = index == kGridFitTypeSet;
      const int32_t type = RenderTypeFromText(player, call->argv[0], grid ? kGridFitNames : kAntiAliasNames,
                                              grid ? 3 : 2);
      if (type < 0) return;
      uint32_t* slot = grid ? &settings->gridFitType : &settings->antiAliasType;
      // Writing the current value again skips the costly relayout.
      if (*slot == static_cast<uint32_t>(type)) return;
      *slot = static_cast<uint32_t>(type);
      // The renderer is chosen first because the metrics and the line layout that follow are to be
      // built for it; the redraw request closes the sequence.
      field->ChooseGlyphRenderer();
      field->InvalidateMetrics();
      field->Relayout(0, 0);
      InvalidateTextField(field);
      return;
    }
    case kThicknessGet:
    case kSharpnessGet:
      call->result.SetNumber(player, index == kThicknessGet ? settings->thickness : settings->sharpness);
      return;
    case kThicknessSet:
    case kSharpnessSet:
      if (reader || call->argc < 1) return;
      (index == kThicknessSet ? settings->thickness : settings->sharpness) =
          static_cast<float>(ValueToNumber(player, call->argv[0]));
      // Thickness and sharpness ask for a redraw without a new layout, unlike the two types above.
      InvalidateTextField(field);
      return;
    default:
      return;
  }
}

}  // namespace vxm
