// Character cells and lines of a text field: a cell is a character with the
// indices of its run and paragraph formats; a line is an array of cells with
// its cached metrics and the segment widths used by measuring.
#pragma once

#include <cstdint>

namespace vxm {

class EditText;

// A UTF-16 unit (version 6 and later) or a code-page value (lead x 256 +
// trail for a double-byte character), with its format indices.
struct CharCell {
  uint16_t ch = 0;
  uint16_t run = 0;
  uint16_t paragraph = 0;
};

inline bool IsWhiteSpace(uint32_t c) { return c == 32 || c == 9 || c == 10 || c == 13; }
inline bool IsNewline(uint32_t c) { return c == 10 || c == 13; }

// The measuring cache of a line: (cell count, width) pairs up to a final LF
// or CR; each tab is its own one-cell segment.
struct LineSegment {
  int32_t cells = 0;
  int32_t width = 0;
};
struct LineSegments {
  LineSegment* pairs = nullptr;
  int32_t count = 0;
};

// The line metrics of a line (also the copy handed out by EnsureLineMetrics).
struct LineMetrics {
  uint32_t valid = 0;
  int32_t ascent = 0;
  int32_t descent = 0;
  int32_t leading = 0;
  int32_t height = 0;
};

class TextLine {
 public:
  explicit TextLine(EditText* field) : owner(field) {}
  ~TextLine();
  TextLine(const TextLine&) = delete;
  TextLine& operator=(const TextLine&) = delete;

  void DropCache();
  // Inserts (or in overwrite mode writes over) n cells at position; false
  // when memory runs out.
  bool InsertCells(int32_t position, const CharCell* source, int32_t n, bool overwrite);
  void DeleteCells(int32_t position, int32_t n);
  // The line ends with LF or CR.
  bool EndsWithNewline() const { return count > 0 && IsNewline(cells[count - 1].ch); }
  // Cells without a final LF or CR.
  int32_t MeasuredCount() const { return EndsWithNewline() ? count - 1 : count; }

  EditText* owner;
  CharCell* cells = nullptr;
  LineMetrics metrics;  // valid, ascent, descent, leading, height
  int32_t count = 0;
  int32_t capacity = 0;
  LineSegments* segments = nullptr;
};

// Conversions; results are MemAlloc'd, zero-terminated, owned by the caller
// (null when memory runs out).
// Code-page bytes to 16-bit values (lead x 256 + trail), no Unicode mapping.
uint16_t* MultiByteToUtf16(const char* bytes, int32_t offset, int32_t n);
// Values above 255 as two bytes, high first.
char* Utf16ToMultiByte(const uint16_t* units, int32_t offset, int32_t n);
// UTF-8 from version 6, else as Utf16ToMultiByte.
char* CellsToNarrow(const CharCell* cells, int32_t n, int version);
uint16_t* CellsToWide(const CharCell* cells, int32_t n);
bool CellsAreAscii(const CharCell* cells, int32_t n);

}  // namespace vxm
