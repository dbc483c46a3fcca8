/*
 * Lets callers drive an EditText through an untyped pointer: keys, pointer events, selection,
 * scrolling, menu state and text queries. Field casts the pointer without checking its type, so
 * callers must pass a real EditText or null. A null field gives false, null, zero or no action. No
 * state is kept here; the functions read and change the EditText itself.
 */
#include "player/input/text_field_input.h"

#include <algorithm>

#include "core/memory/mem_alloc.h"
#include "player/input/key_event.h"
#include "text/fields/edit_text.h"
#include "text/player_text_calls.h"

namespace vxm {
namespace {

EditText* Field(void* field) { return static_cast<EditText*>(field); }

}  // namespace

bool text_impl::TextFieldSelectable(void* field) { return field != nullptr && !Field(field)->HasFlag(kEditNoSelect); }

bool text_impl::TextFieldIsInput(void* field) { return field != nullptr && !Field(field)->HasFlag(kEditReadOnly); }

bool text_impl::TextFieldIsSelecting(void* field) { return field != nullptr && Field(field)->mouseSelecting != 0; }

bool text_impl::TextFieldWheelEnabled(void* field) { return field != nullptr && Field(field)->mouseWheelEnabled != 0; }

uint32_t text_impl::TextFieldMenuState(void* field) {
  // GetMenuState's bits are returned untranslated, so both sets of constants must agree; a
  // mismatch stops the build.
  static_assert(kTextMenuCut == kMenuStateCut && kTextMenuCopy == kMenuStateCopy && kTextMenuPaste == kMenuStatePaste &&
                kTextMenuDelete == kMenuStateDelete && kTextMenuSelectAll == kMenuStateSelectAll);
  return field != nullptr ? Field(field)->GetMenuState() : 0;
}

uint16_t* text_impl::TextFieldTextCopy(void* field, int32_t* count) {
  *count = 0;
  if (field == nullptr) return nullptr;
  EditText* f = Field(field);
  CharCell* cells = f->CopyCells(0, f->length);
  // One extra unit holds the terminator, and the max keeps a negative length from turning into a
  // huge size_t.
  auto* units = static_cast<uint16_t*>(MemAlloc(sizeof(uint16_t) * (size_t(std::max(f->length, 0)) + 1)));
  if (units != nullptr) {
    // Copying ends at the first zero character, so count can be smaller than the field's length.
    // If the cells could not be copied, the result is an empty string.
    for (int32_t i = 0; cells != nullptr && cells[i].ch != 0 && i < f->length; ++i) units[(*count)++] = cells[i].ch;
    units[*count] = 0;
  }
  MemFree(cells);
  return units;
}

const char* text_impl::TextFieldVariableName(void* field) {
  if (field == nullptr) return nullptr;
  EditText* f = Field(field);
  // The name is given out only while a non-empty path is bound. The pointer is the field's own,
  // not a copy.
  if (f->boundPath == nullptr || f->boundPath[0] == 0) return nullptr;
  return f->variableName;
}

char* text_impl::TextFieldValueText(void* field) { return field != nullptr ? Field(field)->GetValueText() : nullptr; }

bool text_impl::TextFieldHandleKey(void* field, const KeyEvent& event) {
  return field != nullptr && Field(field)->HandleKey(event) != 0;
}

void text_impl::TextFieldPointer(void* field, int32_t x, int32_t y, int32_t event) {
  if (field != nullptr) Field(field)->HandleMouse(x, y, event);
}

const char* text_impl::TextFieldLinkAt(void* field, int32_t x, int32_t y, const char** target) {
  if (target != nullptr) *target = nullptr;
  return field != nullptr ? Field(field)->FindLinkAt(x, y, target) : nullptr;
}

void text_impl::TextFieldPlaceCaretAt(void* field, int32_t x, int32_t y) {
  if (field == nullptr) return;
  EditText* f = Field(field);
  // The matrix must be current before the point is mapped into field space.
  f->UpdateMatrix();
  const SPoint p = f->MapPointToField(x, y);
  const int32_t at = f->PositionAtPoint(p.x, p.y, true);
  int32_t low = 0, high = 0;
  f->GetSelectionRange(&low, &high);
  // A hit inside a non-empty selection, ends included, keeps it. With 3 to 8 selected, position 8
  // changes nothing, while 9 moves the caret there.
  if (low != high && at >= low && at <= high) return;
  f->SetSelection(at, at, false);
}

void text_impl::TextFieldSetSelection(void* field, int32_t begin, int32_t end, bool noScroll) {
  if (field != nullptr) Field(field)->SetSelection(begin, end, noScroll);
}

void text_impl::TextFieldSelectAll(void* field) {
  if (field != nullptr) Field(field)->SetSelection(0, Field(field)->length, false);
}

bool text_impl::TextFieldScrollBy(void* field, int32_t lines) {
  if (field == nullptr) return false;
  EditText* f = Field(field);
  const int32_t before = f->scroll;
  f->ScrollBy(lines);
  // Comparing positions reports real movement, so a request that leaves the scroll where it was
  // returns false.
  return f->scroll != before;
}

bool text_impl::TextFieldDragAutoScroll(void* field) {
  if (field == nullptr) return false;
  EditText* f = Field(field);
  const int32_t scroll = f->scroll, hscroll = f->hscroll;
  f->DragAutoScroll();
  return f->scroll != scroll || f->hscroll != hscroll;
}

void text_impl::TextFieldSetCaretVisible(void* field, bool visible) {
  if (field != nullptr) Field(field)->caretVisible = visible ? 1 : 0;
}

}  // namespace vxm
