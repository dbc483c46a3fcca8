// A text field's side of TextFormat objects: reading the format of a range
// (properties on which the range disagrees are left out), the format of new
// text, and applying a format to a range or to text typed later.
#include <algorithm>

#include "text/fields/edit_text.h"
#include "text/formats/text_format_native.h"

namespace vxm {

// Walks the range cell by cell and merges a run or paragraph format when its index differs from
// the preceding cell's, so a long stretch in one format costs one merge. The same conflicts mask
// goes through both kinds of merge for the whole range.
void EditText::GetTextFormat(TextFormatNative* native, int32_t begin, int32_t end) {
  begin = std::clamp(begin, int32_t{0}, length);
  end = std::clamp(end, int32_t{0}, length);
  if (begin >= end || native == nullptr) return;
  const int version = GetMovieVersion();
  uint32_t conflicts = 0;
  int32_t lastRun = -1;
  int32_t lastParagraph = -1;
  LinePosition p = IndexToLine(begin);
  for (int32_t i = begin; i < end && p.line < lineCount;) {
    const TextLine* line = lines[p.line];
    // The end of a line moves p but not i, since i counts cells; an empty line is passed over this
    // way without using up any of the range.
    if (p.column >= line->count) {
      ++p.line;
      p.column = 0;
      continue;
    }
    const CharCell& cell = line->cells[p.column];
    if (cell.run != lastRun) {
      lastRun = cell.run;
      if (const RunFormatRecord* run = GetRun(cell.run)) native->MergeRun(*run, &conflicts, version);
    }
    if (cell.paragraph != lastParagraph) {
      lastParagraph = cell.paragraph;
      if (const ParagraphFormat* paragraph = GetParagraph(cell.paragraph)) native->MergeParagraph(*paragraph, &conflicts);
    }
    ++p.column;
    ++i;
  }
}

void EditText::GetNewTextFormat(TextFormatNative* native) {
  if (native == nullptr) return;
  native->ReadRecord(currentFormat, GetMovieVersion());
  native->ReadParagraph(currentParagraph);
}

void EditText::SetTextFormat(const TextFormatNative& native, int32_t begin, int32_t end) {
  begin = std::clamp(begin, int32_t{0}, length);
  end = std::clamp(end, int32_t{0}, length);
  if (begin >= end) return;
  const int version = GetMovieVersion();
  const LinePosition first = IndexToLine(begin);
  int32_t lastTouched = first.line;
  int32_t oldRun = -1, newRun = -1;
  int32_t oldParagraph = -1, newParagraph = -1;
  LinePosition p = first;
  for (int32_t i = begin; i < end && p.line < lineCount;) {
    TextLine* line = lines[p.line];
    if (p.column >= line->count) {
      ++p.line;
      p.column = 0;
      continue;
    }
    line->DropCache();
    autoSizeValid = 0;
    maxLineWidth = maxLineHeight = -1;
    lastTouched = p.line;
    CharCell& cell = line->cells[p.column];
    // oldRun holds the index read before the cell is overwritten, and newRun the result for it.
    // Cells with runs 3, 3, 5 thus need two InternRun calls; the second 3 reuses the first answer.
    if (cell.run != oldRun) {
      oldRun = cell.run;
      newRun = -1;
      if (const RunFormatRecord* run = GetRun(cell.run)) {
        // Cells share table records by index, so the edit goes into a copy; changing the record
        // itself would restyle text outside the range.
        RunFormatRecord changed;
        changed = *run;
        native.ApplyToRecord(&changed, version);
        newRun = InternRun(changed);
      }
    }
    if (cell.paragraph != oldParagraph) {
      oldParagraph = cell.paragraph;
      newParagraph = -1;
      if (const ParagraphFormat* paragraph = GetParagraph(cell.paragraph)) {
        ParagraphFormat changed(*paragraph);
        native.ApplyToParagraph(&changed);
        newParagraph = InternParagraph(changed);
      }
    }
    // Cells store 16-bit indices: a result of -1 or above 65535 leaves the cell in its old format
    // instead of storing a truncated index.
    if (newRun >= 0 && newRun <= 0xFFFF) cell.run = static_cast<uint16_t>(newRun);
    if (newParagraph >= 0 && newParagraph <= 0xFFFF) cell.paragraph = static_cast<uint16_t>(newParagraph);
    ++p.column;
    ++i;
  }
  const int32_t start = std::max(first.line - 1, int32_t{0});
  if (version < 7) {
    for (int32_t i = start; i <= lastTouched && i < lineCount; ++i) Relayout(i, lineCount - i);
  } else if (version == 7) {
    Relayout(start, 0);
  } else {
    const int32_t before = lineCount;
    Relayout(start, std::max(lineCount - lastTouched, int32_t{0}));
    if (lineCount != before) Relayout(start, 0);
  }
}

// Leaves existing cells and the layout alone. Assigning currentFormat also clears its device-font
// cache, which was made for the old format.
void EditText::SetNewTextFormat(const TextFormatNative& native) {
  const int version = GetMovieVersion();
  RunFormatRecord format;
  format = currentFormat;
  native.ApplyToRecord(&format, version);
  ParagraphFormat paragraph(currentParagraph);
  native.ApplyToParagraph(&paragraph);
  currentFormat = format;
  currentParagraph = paragraph;
}

}  // namespace vxm
