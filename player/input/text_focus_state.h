// TextFocusState: the focused text field's state, kept while a timeline
// seeks (the seek may remove the field and place it anew). A field placed
// during the seek at the focused field's place, bound to the same variable,
// takes the state back and the focus with it. (Capture of a field is
// defined by the text library; the player's own is asked of TextServices.)
#pragma once

#include <cstdint>

namespace vxm {

class DisplayObject;
class EditText;
class PlayerCore;

struct TextFocusState {
  TextFocusState() = default;
  ~TextFocusState() { Clear(); }
  TextFocusState(const TextFocusState&) = delete;
  TextFocusState& operator=(const TextFocusState&) = delete;

  // Records the focused field (the input's text focus) of the player, else clears.
  void Capture(PlayerCore* player);
  void Capture(const EditText* field, int32_t focusDepth, const DisplayObject* focusClip = nullptr);
  void Clear();
  // A field was captured (path is set, the empty text for an unbound field).
  bool holdsField() const { return path != nullptr; }

  char* path = nullptr;
  int32_t depth = 0;
  int32_t selectionBegin = 0;
  int32_t selectionEnd = 0;
  int32_t hscroll = 0;
  int32_t scroll = 0;
  int32_t mouseSelecting = 0;
  // The clip that held the focused field (compared, never followed).
  const DisplayObject* clip = nullptr;
  // Seeks running (a seek places clips whose timelines run in it): only
  // the outermost captures and clears.
  uint32_t seeks = 0;
};

// Keeps the player's TextFocusState for the duration of one timeline seek.
class TextFocusSeekScope {
 public:
  explicit TextFocusSeekScope(PlayerCore* player);
  ~TextFocusSeekScope();
  TextFocusSeekScope(const TextFocusSeekScope&) = delete;
  TextFocusSeekScope& operator=(const TextFocusSeekScope&) = delete;

 private:
  TextFocusState* state_ = nullptr;
};

}  // namespace vxm
