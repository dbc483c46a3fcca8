// Text fields placed by script: the edit-text placeholder character of a
// movie, the placement itself, and MovieClip.createTextField.
#include "builtins/clip/movie_clip_natives.h"
#include "builtins/clip/text_field_natives.h"
#include "core/script/conversions.h"
#include "player/interpreter/native_call.h"
#include "core/script/script_string.h"
#include "player/movie/character.h"
#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/player.h"
#include "player/movie/sprite.h"
#include "player/timeline/timeline_thread.h"
#include "text/fields/edit_text.h"

namespace vxm {

namespace {

// Places an edit text on the display list for a script call and gives it the requested name, box
// and position. CreateTextField checks the arguments, picks the movie that holds the shared
// placeholder character and passes that character to PlaceTextField, which replaces whatever held
// the depth. Box and position are filled in after the placement, so the redraw request has to come
// last.
constexpr int kCreateTextFieldArguments = 6;

// Multiplies as unsigned because signed overflow would be undefined; large values wrap instead.
// 100 pixels become 2000 twips, while 214748365 wraps round to 4.
int32_t ToTwips(int32_t pixels) { return static_cast<int32_t>(static_cast<uint32_t>(pixels) * 20u); }

}  // namespace

Character* EditTextPlaceholder(Sprite* movie) {
  if (movie == nullptr) return nullptr;
  // An id already taken by a character of another kind yields null, so that character is not
  // overwritten.
  if (Character* c = movie->FindRecord(kEditTextPlaceholderId)) return c->kind == kCharTextField ? c : nullptr;
  Character* c = movie->DefineCharacter(kEditTextPlaceholderId);
  if (c == nullptr) return nullptr;
  c->kind = kCharTextField;
  c->definition = nullptr;
  c->dataEnd = nullptr;
  c->bounds.SetEmpty();
  return c;
}

DisplayObject* PlaceTextField(Player& player, DisplayObject* parent, Character* placeholder, ScriptValue name,
                              int32_t depth, uint16_t clipDepth) {
  if (parent == nullptr || placeholder == nullptr) return nullptr;
  PlaceRecord record;
  record.flags = kPlaceHasCharacter | kPlaceHasName | kPlaceByScript;
  record.character = placeholder;
  record.depth = depth;
  record.name = name;
  if (clipDepth > 0) {
    record.flags |= kPlaceHasClipDepth;
    record.clipDepth = clipDepth;
  }
  DisplayList& list = player.displayList();
  // The depth is emptied first, so the old object is gone even when the placement is then refused.
  list.RemoveAtDepth(parent, depth);
  return list.PlaceObject(parent, &record);
}

void CreateTextField(NativeCall* call) {
  Player& player = *call->player;
  TimelineThread* clip = ThisClip(call);
  if (clip == nullptr || clip->displayObject == nullptr || call->argc < kCreateTextFieldArguments) return;
  ScriptValue name = ValueToName(player, call->argv[0]);
  if (!name.IsNameString() || name.String() == nullptr || name.String()->length() == 0) return;
  // Adding in 64 bits lets the range check below see the true sum: script depth 1 becomes 16385,
  // and 2147467263 is the highest that passes.
  const int64_t depth = int64_t{ValueToInt32(player, call->argv[1])} + kTextFieldDepthOffset;
  const int32_t x = ValueToInt32(player, call->argv[2]);
  const int32_t y = ValueToInt32(player, call->argv[3]);
  const int32_t width = ValueToInt32(player, call->argv[4]);
  const int32_t height = ValueToInt32(player, call->argv[5]);
  // Depths past the 32-bit range would wrap around.
  if (depth > INT32_MAX) return;
  Sprite* movie = clip->movie;
  // Below version 7 the placeholder comes from the movie at level zero, while the field itself
  // still goes under the clip.
  if (movie != nullptr && movie->CachedVersion() < 7) movie = player.levelZero();
  Character* placeholder = EditTextPlaceholder(movie);
  if (placeholder == nullptr) return;
  player.displayList().deviceFontText = true;
  DisplayObject* parent = clip->displayObject;
  DisplayObject* placed =
      PlaceTextField(player, parent, placeholder, name, static_cast<int32_t>(depth), parent->extras().clipDepth);
  EditText* field = EditTextOf(placed);
  if (field == nullptr) return;
  field->flags |= kEditReadOnly;
  // Both horizontal edges come before the vertical ones: 100 by 20 pixels gives {0, 2000, 0, 400}.
  field->recordBounds = SRect{0, ToTwips(width), 0, ToTwips(height)};
  field->matrixDirty = 1;
  placed->matrix.tx = ToTwips(x);
  placed->matrix.ty = ToTwips(y);
  InvalidateTextField(field);
  if (player.GetCurrentVersion() >= 8) SetTimelineResult(call, placed);
}

}  // namespace vxm
