// Changing a field's text: the one insertion routine (restrict set, glyph
// filter, maxChars, overwrite mode), range deletion, and the delete, cut and
// paste commands.
#include <algorithm>
#include <cstring>
#include <string>

#include "core/base/code_pages.h"
#include "core/memory/mem_alloc.h"
#include "core/base/utf8.h"
#include "platform/window/clipboard_store.h"
#include "player/player_globals.h"
#include "text/fields/edit_text.h"
#include "text/layout/embedded_font.h"
#include "text/fields/restrict_set.h"

namespace vxm {
namespace {

bool IsAsciiLetter(uint32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// Flipping bit 0x20 swaps the case of an ASCII letter: 'A' (0x41) becomes 'a' (0x61) and back. It
// means nothing for other characters, so callers test IsAsciiLetter first.
uint16_t OtherCase(uint32_t c) { return uint16_t(c ^ 0x20); }

// New MemAlloc UTF-16 units of narrow text in the movie's encoding (UTF-8
// from version 6, code-page values below); null without memory.
uint16_t* NarrowToUnits(const char* text, int32_t n, int version, int32_t* count) {
  *count = 0;
  if (text == nullptr || n <= 0) return nullptr;
  if (version < 6) {
    uint16_t* units = MultiByteToUtf16(text, 0, n);
    if (units != nullptr) {
      while (units[*count] != 0) ++*count;
    }
    return units;
  }
  // Each decoded character uses at least one byte and yields one unit, so n units and a closing
  // zero are enough for any input.
  auto* units = static_cast<uint16_t*>(MemAlloc(sizeof(uint16_t) * (size_t(n) + 1)));
  if (units == nullptr) return nullptr;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text);
  const uint8_t* end = bytes + n;
  // Decoding ends at a zero byte or at the first sequence the decoder refuses; the units read
  // before it are kept.
  while (bytes < end && *bytes != 0) {
    uint16_t unit = 0;
    const int used = DecodeUtf8CharBounded(bytes, end, &unit);
    if (used <= 0) break;
    units[(*count)++] = unit;
    bytes += used;
  }
  units[*count] = 0;
  return units;
}

// Deletes the field's selection when it holds characters; whether it did.
bool DeletedSelection(EditText* field) {
  int32_t low = 0, high = 0;
  field->GetSelectionRange(&low, &high);
  if (low == high) return false;
  field->DeleteSelection();
  return true;
}

}  // namespace

// Marks the automatic size and the widest and tallest line as unmeasured (-1). It has to run
// whenever cells are added or removed.
void EditText::ResetMeasuringCache() {
  autoSizeValid = 0;
  maxLineWidth = -1;
  maxLineHeight = -1;
}

// Writes at most one cell per unit plus a closing default cell, so out needs room for count + 1
// cells. Returns the number kept, without the closing cell. The cells all get the same run and
// paragraph index.
int32_t EditText::FilterInsertedText(const uint16_t* text, int32_t count, bool fromUser, const RestrictSet& restrict,
                                     uint16_t run, uint16_t paragraph, CharCell* out) {
  const int version = GetMovieVersion();
  const bool embedded = (flags & kEditEmbedFonts) != 0;
  const bool filtering = embedded || restrict.active();
  const Character* font = embedded ? FindFont(this, currentFormat, nullptr) : nullptr;
  auto hasGlyph = [&](uint32_t c) { return GlyphIndex(font, c) != kMissingGlyph; };
  int32_t kept = 0;
  for (int32_t i = 0; i < count; ++i) {
    uint32_t c = text[i];
    bool keep = true;
    // Typed and pasted text passes the glyph test first and the restrict set second, and both may
    // switch a letter's case. With a restrict set of A to Z, a typed 'a' is not allowed but 'A'
    // is, so 'A' goes in.
    if (filtering && fromUser) {
      bool good = true;
      if (embedded) {
        good = hasGlyph(c);
        if (!good && IsAsciiLetter(c)) {
          c = OtherCase(c);
          good = hasGlyph(c);
        }
      }
      if (restrict.Allows(c)) {
        keep = good;
      } else if (IsAsciiLetter(c) && restrict.Allows(OtherCase(c))) {
        c = OtherCase(c);
      } else {
        keep = false;
      }
    } else if (filtering && embedded && version < 6) {
      keep = hasGlyph(c);
    }
    // A line end stays even when the font has no glyph for it or the restrict set refuses it; it
    // goes in as it came.
    if (!keep && !IsNewline(text[i])) continue;
    if (!keep) c = text[i];
    out[kept++] = CharCell{uint16_t(c), run, paragraph};
  }
  out[kept] = CharCell{};
  return kept;
}

// Removes the selection, filters the text into cells, then places them segment by segment,
// splitting lines at line ends. Layout and the caret follow once at the end. Running out of memory
// midway keeps what was already placed.
void EditText::ReplaceSelection(const uint16_t* text, int32_t count, bool fromUser) {
  const int version = GetMovieVersion();
  RestrictSet restrict;
  if (restrictText != nullptr) {
    int32_t n = 0;
    uint16_t* units = NarrowToUnits(restrictText, int32_t(std::strlen(restrictText)), version, &n);
    restrict.Compile(units, size_t(n), true);
    MemFree(units);
  }
  // Empty text still deletes the selection from version 8 on; below that it leaves the field
  // untouched.
  if (count < 0 || (count == 0 && version < 8)) return;
  int32_t low = 0, high = 0;
  GetSelectionRange(&low, &high);
  if (low != high) {
    DeleteRange(low, high);
    SetSelection(low, low, false);
  }
  if (count == 0 || text == nullptr) return;
  // After a final line end IndexToLine names the line past the last one, which does not exist yet,
  // so an empty line is appended to take the text.
  LinePosition at = IndexToLine(selectionEnd);
  if (at.line >= lineCount) {
    if (!InsertLine(lineCount)) return;
    at = LinePosition{lineCount - 1, 0};
  }
  auto* cells = static_cast<CharCell*>(MemAlloc(sizeof(CharCell) * (size_t(count) + 1)));
  if (cells == nullptr) return;
  const int32_t run = InternRun(currentFormat);
  const int32_t paragraph = InternParagraph(currentParagraph);
  // Cells store both indices in 16 bits, and -1 means a table could not grow.
  if (run < 0 || paragraph < 0 || run > 0xFFFF || paragraph > 0xFFFF) {
    MemFree(cells);
    return;
  }
  const int32_t kept = FilterInsertedText(text, count, fromUser, restrict, uint16_t(run), uint16_t(paragraph), cells);
  // Overwriting applies to user input only, while insertMode is 0; HandleKey flips that mode on
  // the Insert key.
  const bool overwrite = player != nullptr && globals != nullptr && globals->insertMode == 0 && fromUser;
  ResetMeasuringCache();

  const int32_t firstChanged = at.line;
  int32_t line = at.line, column = at.column, caret = selectionEnd;
  // Each pass handles one segment, up to and including a line end: "ab\ncd" is placed as "ab\n"
  // and then "cd".
  for (int32_t i = 0; i < kept;) {
    int32_t end = i;
    while (end < kept && !IsNewline(cells[end].ch)) ++end;
    if (end < kept) ++end;  // the segment keeps its line end
    int32_t segment = end - i;
    TextLine* l = lines[line];
    // Cells after the column that overwriting may replace: never the line's LF or CR.
    const int32_t writable = overwrite ? std::max(0, l->MeasuredCount() - column) : 0;
    // Replaced cells do not lengthen the text, so they come on top of the room left. With maxChars
    // 10, length 9 and 3 writable cells, a segment of 6 is cut to 4: three replace, one is added.
    if (fromUser && maxChars > 0) {
      const int64_t room = int64_t(maxChars) - length;
      segment = room < 0 ? 0 : int32_t(std::min<int64_t>(segment, writable + room));
    }
    if (segment <= 0) break;
    const int32_t over = std::min(segment, writable);
    bool placed = over == 0 || l->InsertCells(column, cells + i, over, true);
    if (placed && segment > over) placed = l->InsertCells(column + over, cells + i + over, segment - over, false);
    if (!placed) break;
    column += segment;
    caret += segment;
    // Looks at the last cell really placed, because maxChars may have cut the segment before its
    // line end.
    const bool endsLine = IsNewline(cells[i + segment - 1].ch);
    i += segment;
    if (!endsLine) continue;
    // A line end: the rest of the line moves to a new line below.
    if (!InsertLine(line + 1)) break;
    l = lines[line];
    TextLine* next = lines[line + 1];
    // The tail is copied to the new line before it is deleted here, so a failed copy loses
    // nothing.
    if (column < l->count) {
      if (!next->InsertCells(0, l->cells + column, l->count - column, false)) break;
      l->DeleteCells(column, l->count - column);
    }
    ++line;
    column = 0;
  }
  MemFree(cells);
  // While batchEdit is set, neither layout nor SetSelection runs; the caret is only stored, held
  // within 0 and length.
  if (batchEdit != 0) {
    selectionBegin = selectionEnd = std::clamp(caret, 0, length);
    return;
  }
  // An edit at the start of a wrapped line can let its first word fit on the line above, so that
  // line is laid out again too.
  if ((flags & kEditWordWrap) != 0) {
    if (version >= 7) {
      Relayout(std::max(0, firstChanged - 1), 0);
    } else {
      Relayout(firstChanged, 0);
      if (firstChanged > 0) ReflowLineOld(firstChanged - 1);
    }
  }
  SetSelection(caret, caret, true);
}

void EditText::InsertNarrow(const char* text, int32_t byteCount, bool fromUser) {
  int32_t n = 0;
  uint16_t* units = NarrowToUnits(text, byteCount, GetMovieVersion(), &n);
  // Null units for a positive byteCount mean the conversion failed, and the selection must survive
  // that. A byteCount of 0 goes on, since ReplaceSelection may still have a selection to delete.
  if (units == nullptr && byteCount > 0) return;
  ReplaceSelection(units, n, fromUser);
  MemFree(units);
}

void EditText::InsertChar(uint32_t code) {
  if (!IsEditable()) return;
  code &= 0xFFFF;
  char bytes[3] = {};
  int32_t n = 0;
  // A code above 0xFF is a double-byte pair, lead byte first: 0x82A0 becomes the bytes 0x82, 0xA0.
  if (code > 0xFF) bytes[n++] = char(code >> 8);
  bytes[n++] = char(code & 0xFF);
  if (GetMovieVersion() < 6) {
    InsertNarrow(bytes, n, true);
  } else {
    // Typed bytes are in the keyboard layout's code page (the one whose lead
    // bytes joined them), which need not be the system's.
    char* utf8 = MultiByteToUtf8N(bytes, size_t(n), 5);
    if (utf8 != nullptr) InsertNarrow(utf8, int32_t(std::strlen(utf8)), true);
    MemFree(utf8);
  }
  ScrollToCaret();
}

// Deletes the half-open range from begin to end, clamped to the text. It does not move the
// selection; callers set it afterwards.
void EditText::DeleteRange(int32_t begin, int32_t end) {
  begin = std::max(begin, 0);
  end = std::min(end, length);
  if (lineCount <= 0 || begin >= end) return;
  ResetMeasuringCache();
  // Runs before any cell goes, while begin and end still name positions in the old text.
  RemoveImagesInRange(begin, end);
  const LinePosition a = IndexToLine(begin);
  LinePosition b = IndexToLine(end);
  if (a.line >= lineCount) return;
  // An end behind a final line end falls on a line that does not exist, so it is moved to the end
  // of the last line.
  if (b.line >= lineCount) b = LinePosition{lineCount - 1, lines[lineCount - 1]->count};
  if (a.line == b.line) {
    lines[a.line]->DeleteCells(a.column, b.column - a.column);
  } else {
    lines[b.line]->DeleteCells(0, b.column);
    lines[a.line]->DeleteCells(a.column, lines[a.line]->count - a.column);
    if (b.line - a.line > 1) DeleteLines(a.line + 1, b.line - 1);
  }
  if (GetMovieVersion() >= 7) {
    Relayout(std::max(0, a.line - 1), 0);
  } else {
    if (a.line > 0) ReflowLineOld(a.line - 1);
    ReflowLineOld(a.line);
  }
}

void EditText::DeleteSelection() {
  int32_t low = 0, high = 0;
  GetSelectionRange(&low, &high);
  if (low == high) return;
  DeleteRange(low, high);
  SetSelection(low, low, false);
  ScrollToCaret();
}

void EditText::DeleteForward() {
  if (!IsEditable() || DeletedSelection(this)) return;
  // With the caret at the end of the text, clamping in DeleteRange leaves an empty range and
  // nothing is deleted.
  DeleteRange(selectionEnd, selectionEnd + 1);
  SetSelection(selectionEnd, selectionEnd, true);
  ScrollToCaret();
}

void EditText::DeleteBackward() {
  if (!IsEditable() || DeletedSelection(this)) return;
  if (selectionEnd > 0) {
    const int32_t caret = selectionEnd - 1;
    DeleteRange(caret, caret + 1);
    SetSelection(caret, caret, true);
  }
  ScrollToCaret();
}

void EditText::Cut() {
  if (!IsEditable()) return;
  // Copying comes first, because deleting collapses the selection it reads.
  CopySelection();
  DeleteSelection();
}

void EditText::Paste() {
  if (!IsEditable()) return;
  std::string clip;
  if (!ClipboardGetUtf8(&clip)) return;
  // The clipboard's text comes without carriage returns; a single-line
  // field takes no line feeds either.
  const bool multiline = (flags & kEditMultiline) != 0;
  std::string text;
  text.reserve(clip.size());
  for (char c : clip) {
    // Testing single bytes works on UTF-8, since bytes of a multi-byte character are all 0x80 or
    // higher. "a\r\nb" becomes "a\nb" in a multiline field and "ab" in a single-line one.
    if (c == '\r' || (c == '\n' && !multiline)) continue;
    text.push_back(c);
  }
  if (text.empty()) return;
  // InsertNarrow reads UTF-8 from version 6 and code-page bytes below, so older movies need the
  // clipboard text converted first.
  if (GetMovieVersion() >= 6) {
    InsertNarrow(text.c_str(), int32_t(text.size()), true);
  } else {
    char* narrow = Utf8ToMultiByte(text.c_str());
    if (narrow != nullptr) InsertNarrow(narrow, int32_t(std::strlen(narrow)), true);
    MemFree(narrow);
  }
  ScrollToCaret();
}

}  // namespace vxm
