// What the player sets of a focused field's caret beyond the blink: an
// input-method composition hides it while it runs.
#include "player/input/text_field_input.h"
#include "text/fields/edit_text.h"
#include "text/player_text_calls.h"

namespace vxm {

void text_impl::TextFieldSetComposing(void* field, uint8_t composing) {
  if (field != nullptr) static_cast<EditText*>(field)->imeComposing = composing != 0 ? 1 : 0;
}

}  // namespace vxm
