// getTextExtent: text measured in the format. Movies below version 7 use a
// detached field; later movies place a measuring field "tempMetrics" on
// the root for the time of the measurement.
#include <cmath>
#include <cstring>

#include "builtins/clip/text_field_natives.h"
#include "builtins/clip/text_format_natives.h"
#include "core/script/conversions.h"
#include "player/interpreter/native_call.h"
#include "core/memory/mem_alloc.h"
#include "core/script/script_object.h"
#include "player/movie/character.h"
#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/player.h"
#include "player/movie/sprite.h"
#include "text/fields/edit_text.h"
#include "text/layout/text_extents.h"
#include "text/formats/text_format_native.h"
#include "text/layout/text_painter.h"

namespace vxm {

namespace {

// Measures a text in a given format and returns the figures to script as a new object.
// MeasureTextExtent picks the path by player version: below 7 a detached field that is deleted at
// once, from 7 a real field placed on level 0 and removed again. Both paths fill one Extent, which
// starts at zero, so a path that gives up early still yields a result object full of zeros.
// Rounding and the field size are worked out afterwards from that Extent.
constexpr int32_t kMeasuringDepth = 1064960;
// In twips, 20 to the pixel, so the field is 100 pixels high.
constexpr int32_t kMeasuringHeightTwips = 2000;
// Bounds the walk along a chain of imports, so a chain that loops back on itself still ends.
constexpr int kImportSteps = 16;
// The border the field size adds around the measured text (pixels).
constexpr double kFieldBorder = 4;

struct Extent {
  double width = 0;
  double height = 0;
  double ascent = 0;
  double descent = 0;
};

// Whether a font name stands for outlines the movie carries: an exported
// character, or a font with glyphs of that name and style.
bool MovieHasOutlines(Sprite* movie, const TextFormatRecord& record, int version) {
  const char* name = record.FontNameFor(version);
  const Character* c = movie->Movie::FindExport(name);
  // An import stands for another character, so the chain is followed to the real one. A chain that
  // breaks off, or is still an import after 16 steps, does not count as an export and the search
  // by font name decides.
  for (int i = 0; c != nullptr && c->kind == kCharImport && i < kImportSteps; ++i) c = c->imported;
  if (c != nullptr && c->kind != kCharImport) return true;
  const Character* font = movie->Movie::FindFontByName(name, int(record.styleFlags & 0x43));
  return font != nullptr && font->glyphCount > 0;
}

// Takes no width limit, so the second script argument has no effect below version 7. Ascent and
// descent stay 0 here; the result object carries them only from version 7.
void MeasureDetached(Player& player, const TextFormatRecord& record, const char* text, Extent* out) {
  EditText* field = EditText::NewDetached(player.collector(), player.levelZero(), &record);
  if (field == nullptr) return;
  SetFieldPlainText(field, text);
  out->width = field->GetTextWidth();
  out->height = field->GetTextHeight();
  delete field;
}

// Needs a level 0 with a display object; without one the extent stays zero. The field is on the
// display list only between PlaceTextField and RemoveAtDepth, and every figure has to be taken in
// that span.
void MeasureInField(Player& player, const TextFormatNative& format, const TextFormatRecord& record,
                    const char* text, int32_t limit, Extent* out) {
  Sprite* root = player.levelZero();
  DisplayObject* rootObject = root != nullptr ? root->displayObject : nullptr;
  if (rootObject == nullptr) return;
  Character* placeholder = EditTextPlaceholder(root);
  const int version = player.GetCurrentVersion();
  DisplayObject* placed = PlaceTextField(player, rootObject, placeholder, player.InternNarrow("tempMetrics", version),
                                         kMeasuringDepth, 0);
  EditText* field = EditTextOf(placed);
  if (field != nullptr) {
    if (MovieHasOutlines(root, record, version)) field->flags |= kEditEmbedFonts;
    // A negative limit still turns word wrap on below, but the field is then laid out 1 pixel
    // wide.
    const int32_t w = limit > 0 ? limit : 1;
    // The bounds run xmin, xmax, ymin, ymax. A limit of 150 gives an xmax of 3000 twips. The
    // product is unsigned because a huge limit would overflow a signed int, which is undefined.
    field->recordBounds = SRect{0, static_cast<int32_t>(static_cast<uint32_t>(w) * 20u), 0, kMeasuringHeightTwips};
    field->matrixDirty = 1;
    field->SetNewTextFormat(format);
    if (limit != 0) field->flags |= kEditWordWrap;
    field->UpdateMatrix();
    SetFieldPlainText(field, text);
    // The format was set for new text before the text went in; this applies it to the inserted
    // range as well.
    field->SetTextFormat(format, 0, static_cast<int32_t>(std::strlen(text)));
    const int32_t width = field->GetTextWidth();
    const int32_t height = field->GetTextHeight();
    field->painter->Begin(nullptr);
    field->currentFormat.EnsureMetrics(field->painter, field->GetMovieVersion());
    field->painter->End();
    // The metrics are read after EnsureMetrics has run for the painter, and converted while the
    // field still exists, since the conversion takes the field itself.
    const int32_t values[4] = {width, height, field->currentFormat.ascent, field->currentFormat.descent};
    double* results[4] = {&out->width, &out->height, &out->ascent, &out->descent};
    for (int i = 0; i < 4; ++i) {
      *results[i] = version >= 8 ? ExtentPixelsFloat(*field, values[i], false) : ExtentPixels(*field, values[i], false);
    }
  }
  // Runs even when no field came back, so nothing is left at the measuring depth.
  player.displayList().RemoveAtDepth(rootObject, kMeasuringDepth);
}

}  // namespace

void MeasureTextExtent(NativeCall* call, const TextFormatNative& format) {
  Player& player = *call->player;
  // A missing, null or undefined text leaves the result unset, whereas an empty string skips
  // measuring and returns an object of zeros.
  if (call->argc < 1 || call->argv[0].IsNull() || call->argv[0].IsUndefined()) return;
  const int32_t limit = call->argc >= 2 ? ValueToInt32(player, call->argv[1]) : 0;
  const int version = player.GetCurrentVersion();
  Extent extent;
  char* text = ValueToCString(player, call->argv[0]);
  if (text != nullptr && text[0] != '\0') {
    RunFormatRecord record;
    format.ApplyToRecord(&record, version);
    if (version < 7) {
      MeasureDetached(player, record, text, &extent);
    } else {
      MeasureInField(player, format, record, text, limit, &extent);
    }
  }
  MemFree(text);
  // Fractions are dropped before the border is added: in version 7 a width of 57.65 becomes 57 and
  // the field width 61.
  if (version < 8) {
    extent.width = std::trunc(extent.width);
    extent.height = std::trunc(extent.height);
    extent.ascent = std::trunc(extent.ascent);
    extent.descent = std::trunc(extent.descent);
  }
  ScriptValue result;
  if (!result.SetNewObject(player)) return;
  ScriptObject* object = result.Object();
  object->PutNumberByName(player, "width", extent.width);
  object->PutNumberByName(player, "height", extent.height);
  if (version >= 7) {
    // An unmeasured text has no field size either, so the border is not added to 0. With a limit
    // of 200 the field width is 200 whatever the text needs; without one, a text 57 wide gives 61.
    const double fieldWidth = extent.width == 0 ? 0 : limit != 0 ? limit : extent.width + kFieldBorder;
    const double fieldHeight = extent.height == 0 ? 0 : extent.height + kFieldBorder;
    object->PutNumberByName(player, "textFieldWidth", fieldWidth);
    object->PutNumberByName(player, "textFieldHeight", fieldHeight);
    object->PutNumberByName(player, "ascent", extent.ascent);
    object->PutNumberByName(player, "descent", extent.descent);
  }
  call->result = result;
}

}  // namespace vxm
