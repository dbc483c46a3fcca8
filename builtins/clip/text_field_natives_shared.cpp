// The field of a TextField call, redraw requests, and plain text from script.
#include <algorithm>
#include <cstring>

#include "builtins/clip/text_field_natives.h"
#include "core/script/conversions.h"
#include "player/interpreter/native_call.h"
#include "core/memory/mem_alloc.h"
#include "core/script/script_object.h"
#include "player/movie/character.h"
#include "player/display/display_object.h"
#include "player/player.h"
#include "player/timeline/timeline_thread.h"
#include "text/fields/edit_text.h"

namespace vxm {

EditText* TextFieldOfCall(NativeCall* call) {
  Player& player = *call->player;
  ScriptObject* self = ToObject(player, call->thisValue);
  if (self == nullptr || self->classCode() != kClassTextField) return nullptr;
  auto* clip = static_cast<TimelineThread*>(self->GetDisplayObject());
  if (clip == nullptr) clip = static_cast<TimelineThread*>(call->thisValue.GetDisplayObject(player));
  DisplayObject* object = clip != nullptr ? clip->displayObject : nullptr;
  if (object == nullptr || object->kind() != kCharTextField) return nullptr;
  return EditTextOf(object);
}

void InvalidateTextField(EditText* field) {
  DisplayObject* object = field != nullptr ? field->displayObject : nullptr;
  if (object == nullptr) return;
  // An old movie's field that is already waiting for its redraw reports
  // its scroll state then.
  if ((object->flags & kObjDirty) == 0 || field->GetMovieVersion() >= 7) {
    field->UpdateMatrix();
    field->CheckScrollChange();
  }
  object->Invalidate();
}

void SetFieldPlainText(EditText* field, const char* text) {
  if (field != nullptr) field->SetText(text != nullptr ? text : "", false);
}

}  // namespace vxm
