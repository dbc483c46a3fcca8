// The style-sheet highlight of the link under the pointer: the run range
// of one URL takes "A:hover" (no button down) or "A:active" (a button
// down) and gets its own formats back when the pointer leaves it (or
// moves onto an inline image).
#include <algorithm>

#include "core/memory/mem_alloc.h"
#include "player/display/display_object.h"
#include "player/player_core.h"
#include "player/input/text_field_input.h"
#include "text/fields/edit_text.h"
#include "text/formats/style_sheet_hook.h"
#include "text/formats/text_format_native.h"
#include "text/player_text_calls.h"

namespace vxm {
namespace {

const StringBuffer* UrlAt(EditText* field, int32_t index) {
  CharCell cell;
  if (!field->GetCell(index, &cell)) return nullptr;
  const RunFormatRecord* run = field->GetRun(cell.run);
  return run != nullptr && run->url.Length() != 0 ? &run->url : nullptr;
}

}  // namespace

void EditText::UpdateLinkHighlight(int32_t x, int32_t y, bool buttonDown) {
  if (styleSheet == nullptr) return;
  UpdateMatrix();
  const SPoint p = MapPointToField(x, y);
  uint32_t state = 0;
  int32_t begin = -1;
  int32_t end = -1;
  // Over an inline image no link lights (the image's own link included).
  if (p.x >= bounds.xmin && p.x <= bounds.xmax && p.y >= bounds.ymin && p.y <= bounds.ymax &&
      FindInlineImageAt(p.x, p.y, false) == nullptr) {
    const int32_t at = PositionAtPoint(p.x, p.y, false);
    if (const StringBuffer* url = UrlAt(this, at)) {
      begin = at;
      end = at + 1;
      while (begin > 0 && UrlAt(this, begin - 1) != nullptr && UrlAt(this, begin - 1)->Equals(*url)) --begin;
      while (end < length && UrlAt(this, end) != nullptr && UrlAt(this, end)->Equals(*url)) ++end;
      state = buttonDown ? 2 : 1;
    }
  }
  SetLinkHighlight(state, begin, end);
}

void EditText::EndLinkHighlight() { SetLinkHighlight(0, -1, -1); }

void EditText::SetLinkHighlight(uint32_t state, int32_t begin, int32_t end) {
  if (state == linkState && begin == linkBegin && end == linkEnd) return;
  if (displayObject != nullptr) displayObject->Invalidate();
  const int32_t oldBegin = linkBegin;
  if (linkSavedFormats != nullptr && oldBegin >= 0) WriteCells(oldBegin, linkSavedFormats);
  if (state == 0 && oldBegin >= 0) Relayout(std::max(0, IndexToLine(oldBegin).line - 1), 0);
  MemFree(linkSavedFormats);
  linkSavedFormats = nullptr;
  linkState = state;
  linkBegin = begin;
  linkEnd = end;
  if (state == 0) return;
  linkSavedFormats = CopyCells(begin, end);
  if (player == nullptr) return;
  const TextFormatNative* style = styleSheet->FindStyle(*player, state == 1 ? "A:hover" : "A:active");
  if (style != nullptr) SetTextFormat(*style, begin, end);
}

void text_impl::TextFieldUpdateLinkHighlight(void* field, int32_t x, int32_t y, bool buttonDown) {
  if (field != nullptr) static_cast<EditText*>(field)->UpdateLinkHighlight(x, y, buttonDown);
}

void text_impl::TextFieldEndLinkHighlight(void* field) {
  if (field != nullptr) static_cast<EditText*>(field)->EndLinkHighlight();
}

}  // namespace vxm
