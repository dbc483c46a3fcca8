/*
 * Stores a field's text as an array of lines whose cells include the line ends, and converts
 * between flat character indices and line and column positions. Line starts are not stored but
 * summed from the line counts, so a position holds only until the next edit. Range reads and
 * writes find their first cell with IndexToLine and then walk from line to line. On top of that
 * sit the text given to the clipboard and the bound variable, the replacement of the whole text,
 * and the capture of focus state. The field's length must stay equal to the sum of the line
 * counts.
 */
#include <cstring>
#include <string>

#include "core/base/code_pages.h"
#include "core/base/cstring_utils.h"
#include "player/actions/scoped_assignment.h"
#include "core/memory/mem_alloc.h"
#include "core/script/security_scope.h"
#include "core/base/string_buffer.h"
#include "core/base/utf8.h"
#include "platform/window/clipboard_store.h"
#include "player/display/display_object.h"
#include "player/input/input_state.h"
#include "player/player.h"
#include "player/movie/sprite.h"
#include "text/fields/edit_text.h"
#include "text/player_text_calls.h"

namespace vxm {

bool EditText::InsertLine(int32_t index) {
  if (lineCount >= lineCapacity) {
    // Capacity goes 8, 16, 32 and so on up to 256, then rises by 256 at a time: 512, 768.
    int64_t grow = lineCapacity < 8 ? 8 : (lineCapacity < 256 ? lineCapacity : 256);
    const int64_t capacity = int64_t{lineCapacity} + grow;
    if (capacity > INT32_MAX / 2) return false;
    // One slot more than the capacity: the slot after the last line stays null.
    auto* grown = static_cast<TextLine**>(MemAlloc(sizeof(TextLine*) * size_t(capacity + 1)));
    if (grown == nullptr) return false;
    std::memset(grown, 0, sizeof(TextLine*) * size_t(capacity + 1));
    if (lineCount > 0) std::memcpy(grown, lines, sizeof(TextLine*) * size_t(lineCount));
    MemFree(lines);
    lines = grown;
    lineCapacity = static_cast<int32_t>(capacity);
  }
  auto* line = new TextLine(this);
  if (line == nullptr) return false;
  index = std::clamp(index, int32_t{0}, lineCount);
  if (lineCount > index) std::memmove(lines + index + 1, lines + index, sizeof(TextLine*) * size_t(lineCount - index));
  lines[index] = line;
  ++lineCount;
  return true;
}

// Both ends are inclusive and clamped, so a range outside the lines does nothing.
void EditText::DeleteLines(int32_t first, int32_t last) {
  first = std::max(first, int32_t{0});
  last = std::min(last, lineCount - 1);
  if (first > last) return;
  for (int32_t i = first; i <= last; ++i) {
    length -= lines[i]->count;
    // The cells have already been taken off length above; without an owner the dying line has no
    // field to reach back to.
    lines[i]->owner = nullptr;
    delete lines[i];
  }
  const int32_t removed = last - first + 1;
  if (lineCount > last + 1) {
    std::memmove(lines + first, lines + last + 1, sizeof(TextLine*) * size_t(lineCount - last - 1));
  }
  lineCount -= removed;
  // Clears the slots left behind by the move, so the slot after the last line stays null.
  for (int32_t i = lineCount; i < lineCount + removed; ++i) lines[i] = nullptr;
}

LinePosition EditText::IndexToLine(int32_t index) const {
  LinePosition p;
  if (lineCount == 0) return p;
  int32_t start = 0;
  for (int32_t i = 0; i < lineCount; ++i) {
    const int32_t end = start + lines[i]->count;
    if (end > index) {
      p.line = i;
      p.column = std::max(index - start, int32_t{0});
      return p;
    }
    start = end;
  }
  const TextLine* last = lines[lineCount - 1];
  // At or past the end, a final line end gives line == lineCount, which does not exist in the
  // array; callers must check before using it. Otherwise the position is behind the last cell.
  if (last->EndsWithNewline()) {
    p.line = lineCount;
    p.column = 0;
  } else {
    p.line = lineCount - 1;
    p.column = last->count;
  }
  return p;
}

int32_t EditText::LineToIndex(int32_t line, int32_t column) const {
  if (line < 0) return 0;
  int32_t index = 0;
  const int32_t before = std::min(line, lineCount);
  for (int32_t i = 0; i < before; ++i) index += lines[i]->count;
  // The column stops before the line end: in "ab\n", column 9 becomes 2. For a line past the last
  // the column is added as given.
  if (line < lineCount) column = std::clamp(column, int32_t{0}, lines[line]->MeasuredCount());
  return index + column;
}

// Writes out only when it returns true.
bool EditText::GetCell(int32_t index, CharCell* out) const {
  if (index < 0 || index >= length) return false;
  const LinePosition p = IndexToLine(index);
  const TextLine* line = Line(p.line);
  if (line == nullptr || p.column >= line->count) return false;
  *out = line->cells[p.column];
  return true;
}

uint16_t EditText::CharAt(int32_t index) const {
  CharCell cell;
  return GetCell(index, &cell) ? cell.ch : 0;
}

// Returns a new array closed by a default cell, which the caller releases with MemFree, or null
// for an empty range or without memory. A range reaching past the text gives a shorter copy.
CharCell* EditText::CopyCells(int32_t from, int32_t to) const {
  if (to <= from) return nullptr;
  from = std::max(from, int32_t{0});
  auto* out = static_cast<CharCell*>(MemAlloc(sizeof(CharCell) * (size_t(to - from) + 1)));
  if (out == nullptr) return nullptr;
  int32_t written = 0;
  LinePosition p = IndexToLine(from);
  for (int32_t i = from; i < to && p.line < lineCount;) {
    const TextLine* line = lines[p.line];
    // Moves to the next line without counting a character, which also passes over empty lines.
    if (p.column >= line->count) {
      ++p.line;
      p.column = 0;
      continue;
    }
    out[written++] = line->cells[p.column++];
    ++i;
  }
  out[written] = CharCell{};
  return out;
}

// Overwrites existing cells one for one and never changes the length; cells that would land past
// the end are dropped. The source must end with a cell whose three fields are zero, as the copy
// loop has no count.
void EditText::WriteCells(int32_t index, const CharCell* source) {
  if (source == nullptr || index < 0) return;
  LinePosition p = IndexToLine(index);
  for (const CharCell* c = source; c->ch != 0 || c->run != 0 || c->paragraph != 0;) {
    if (p.line >= lineCount) return;
    TextLine* line = lines[p.line];
    if (p.column >= line->count) {
      ++p.line;
      p.column = 0;
      continue;
    }
    line->cells[p.column++] = *c++;
    line->DropCache();
  }
}

void EditText::GetSelectionRange(int32_t* low, int32_t* high) const {
  *low = std::min(selectionBegin, selectionEnd);
  *high = std::max(selectionBegin, selectionEnd);
}

// Each line feed becomes the separator and carriage returns are dropped, so a CR LF pair gives one
// separator. The result is a new string that the caller must free.
char* EditText::GetTextRange(int32_t from, int32_t to, const char* separator) {
  const int version = GetMovieVersion();
  if (separator == nullptr) separator = "\r\n";
  StringBuffer out;
  out.InitCapacity(size_t(std::max(to - from, int32_t{0})) + 2);
  LinePosition p = IndexToLine(std::max(from, int32_t{0}));
  for (int32_t i = std::max(from, int32_t{0}); i < to && p.line < lineCount;) {
    const TextLine* line = lines[p.line];
    if (p.column >= line->count) {
      ++p.line;
      p.column = 0;
      continue;
    }
    const uint16_t c = line->cells[p.column++].ch;
    ++i;
    if (c == 10) {
      out.AppendText(separator);
    } else if (c == 13) {
      continue;
    } else if (version < 6) {
      // Below version 6 a unit above 255 is a double-byte character and goes out high byte first.
      if (c > 255) out.AppendChar(static_cast<char>(c >> 8));
      out.AppendChar(static_cast<char>(c & 0xFF));
    } else {
      uint8_t bytes[4];
      const int n = EncodeUtf8Char(c, bytes, bytes + 3);
      for (int k = 0; k < n; ++k) out.AppendChar(static_cast<char>(bytes[k]));
    }
  }
  return StrDup(out.Data() != nullptr ? out.Data() : "");
}

char* EditText::GetValueText() {
  // The style sheet is tested first: such a field gives back its source text, even when it is also
  // an HTML field.
  if (styleSheet != nullptr) return StrDup(styledSource != nullptr ? styledSource : "");
  if (flags & kEditHtml) return ExportHtml(0, length);
  return GetTextRange(0, length, "\r");
}

void EditText::UpdateBoundVariable() {
  if (player == nullptr || boundPath == nullptr || boundPath[0] == 0) return;
  TimelineThread* timeline = displayObject != nullptr ? displayObject->timeline : nullptr;
  SecurityContext* context =
      timeline != nullptr && timeline->movie != nullptr ? &timeline->movie->security : nullptr;
  char* text = GetValueText();
  if (text == nullptr) return;
  {
    // The variable is set under the security context of the movie that holds the field, or a null
    // one when there is no timeline or movie. The block ends the scope right after the assignment.
    SecurityScope scope(*player, context);
    SetVariableFromText(*player, nullptr, boundPath, text);
  }
  MemFree(text);
}

void EditText::CopySelection() {
  int32_t low = 0;
  int32_t high = 0;
  GetSelectionRange(&low, &high);
  if (low == high) return;
  char* text = GetTextRange(low, high);
  if (text == nullptr) return;
  // A selection of carriage returns alone gives empty text, and the clipboard then keeps what it
  // had.
  if (text[0] != 0) {
    if (GetMovieVersion() >= 6) {
      ClipboardSetUtf8(text);
    } else {
      char* utf8 = MultiByteToUtf8(text, 6);
      if (utf8 != nullptr) ClipboardSetUtf8(utf8);
      MemFree(utf8);
    }
  }
  MemFree(text);
}

uint32_t EditText::GetMenuState() {
  if (flags & kEditNoSelect) return 0;
  uint32_t bits = kMenuStateSelectAll;
  const bool selected = selectionBegin != selectionEnd;
  if (selected && (flags & kEditPassword) == 0) bits |= kMenuStateCopy;
  if (IsEditable()) {
    // Cut depends on the copy bit, so a password field offers neither, while delete stays
    // available for its selection.
    if (bits & kMenuStateCopy) bits |= kMenuStateCut;
    if (selected) bits |= kMenuStateDelete;
    if (ClipboardHasText()) bits |= kMenuStatePaste;
  }
  return bits;
}

bool EditText::ReplaceAllText(const uint16_t* units, int32_t n) {
  // Both formats are interned before the old lines go, so a full table leaves the text as it was.
  const int32_t run = InternRun(currentFormat);
  const int32_t paragraph = InternParagraph(currentParagraph);
  if (run < 0 || paragraph < 0) return false;
  if (lineCount > 0) DeleteLines(0, lineCount - 1);
  if (!InsertLine(0)) return false;
  selectionBegin = selectionEnd = 0;
  scroll = hscroll = 0;
  autoSizeValid = 0;
  maxLineWidth = maxLineHeight = -1;
  if (n > 0 && units != nullptr) {
    auto* cells = static_cast<CharCell*>(MemAlloc(sizeof(CharCell) * size_t(n)));
    if (cells == nullptr) return false;
    for (int32_t i = 0; i < n; ++i) {
      cells[i].ch = units[i];
      cells[i].run = static_cast<uint16_t>(run);
      cells[i].paragraph = static_cast<uint16_t>(paragraph);
    }
    const bool ok = lines[0]->InsertCells(0, cells, n, false);
    MemFree(cells);
    if (!ok) return false;
  }
  Relayout(0, 0);
  return true;
}

// ---------------------------------------------------------------------------

void text_impl::CaptureTextFocus(TextFocusState* state, PlayerCore* player) {
  Player* full = player != nullptr ? player->AsPlayer() : nullptr;
  const DisplayObject* focus = full != nullptr ? full->input.textFocus : nullptr;
  const EditText* field = EditTextOf(focus);
  // Without a focused text field the state is cleared, so nothing from an earlier capture remains.
  if (field == nullptr) {
    state->Clear();
    return;
  }
  state->Capture(field, focus->depth, focus->parent);
}

void TextFocusState::Capture(const EditText* field, int32_t focusDepth, const DisplayObject* focusClip) {
  // The state owns its copy of the path and frees the previous one first. An unbound field is
  // stored with an empty path; the clip is kept as a plain pointer.
  MemFree(path);
  clip = focusClip;
  path = StrDup(field->boundPath != nullptr ? field->boundPath : "");
  depth = focusDepth;
  selectionBegin = field->selectionBegin;
  selectionEnd = field->selectionEnd;
  hscroll = field->hscroll;
  scroll = field->scroll;
  mouseSelecting = static_cast<int32_t>(field->mouseSelecting);
}

}  // namespace vxm
