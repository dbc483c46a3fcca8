/*
 * Edits the cell array of a line and converts between cells, code-page bytes, UTF-8 and 16-bit
 * text. InsertCells and DeleteCells change the array in place or move it to a new block, adjust
 * the owner's total length by the same difference, and then call DropCache, since the cached
 * metrics and segment widths no longer fit the cells. The conversion functions share no state with
 * the lines and hand back new buffers.
 */
#include "text/layout/text_line.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "core/base/code_pages.h"
#include "core/memory/mem_alloc.h"
#include "core/base/utf8.h"
#include "text/fields/edit_text.h"

namespace vxm {

constexpr int32_t kCellSlack = 64;

TextLine::~TextLine() {
  MemFree(cells);
  DropCache();
}

// Must follow any change to the cells. Clearing valid makes the next metrics request measure
// again, and the segments pointer is nulled so that a second call frees nothing twice.
void TextLine::DropCache() {
  metrics.valid = 0;
  if (segments != nullptr) {
    MemFree(segments->pairs);
    MemFree(segments);
    segments = nullptr;
  }
}

bool TextLine::InsertCells(int32_t position, const CharCell* source, int32_t n, bool overwrite) {
  if (n < 1 || source == nullptr) return true;
  position = std::clamp(position, int32_t{0}, count);
  // Writing over applies only when the cell at position exists and is not a newline; otherwise the
  // cells are inserted and the tail moves right.
  const bool writeOver = overwrite && position < count && !IsNewline(cells[position].ch);
  // Writing 4 cells over at position 8 of a 10-cell line gives max(10, 12) = 12 cells; inserting
  // them gives 14. The sum is 64-bit so that the limit test below sees the true value.
  const int64_t wanted = writeOver ? std::max<int64_t>(count, int64_t{position} + n) : int64_t{count} + n;
  if (wanted > INT32_MAX - kCellSlack) return false;
  const auto newCount = static_cast<int32_t>(wanted);
  if (newCount > capacity) {
    const int32_t room = newCount + kCellSlack;
    // The old array stays in place until the new one exists, so a failed allocation leaves the
    // line unchanged.
    auto* grown = static_cast<CharCell*>(MemAlloc(sizeof(CharCell) * size_t(room)));
    if (grown == nullptr) return false;
    if (count > 0) std::memcpy(grown, cells, sizeof(CharCell) * size_t(count));
    MemFree(cells);
    cells = grown;
    capacity = room;
  }
  if (!writeOver && count > position) {
    std::memmove(cells + position + n, cells + position, sizeof(CharCell) * size_t(count - position));
  }
  std::memcpy(cells + position, source, sizeof(CharCell) * size_t(n));
  if (owner != nullptr) owner->length += newCount - count;
  count = newCount;
  DropCache();
  return true;
}

void TextLine::DeleteCells(int32_t position, int32_t n) {
  if (position < 0 || position >= count || n <= 0) return;
  n = std::min(n, count - position);
  const int32_t remaining = count - n;
  // Shrinks only when much space is freed: deleting 300 of 400 cells leaves 100, and 164 < 200
  // moves them to a block of 164. If that allocation fails the cells are shifted in place, so
  // deletion still succeeds.
  if (remaining + kCellSlack < count / 2) {
    const int32_t room = remaining + kCellSlack;
    auto* shrunk = static_cast<CharCell*>(MemAlloc(sizeof(CharCell) * size_t(room)));
    if (shrunk != nullptr) {
      if (position > 0) std::memcpy(shrunk, cells, sizeof(CharCell) * size_t(position));
      if (remaining > position) {
        std::memcpy(shrunk + position, cells + position + n, sizeof(CharCell) * size_t(remaining - position));
      }
      MemFree(cells);
      cells = shrunk;
      capacity = room;
    } else if (remaining > position) {
      std::memmove(cells + position, cells + position + n, sizeof(CharCell) * size_t(remaining - position));
    }
  } else if (remaining > position) {
    std::memmove(cells + position, cells + position + n, sizeof(CharCell) * size_t(remaining - position));
  }
  count = remaining;
  if (owner != nullptr) owner->length -= n;
  DropCache();
}

uint16_t* MultiByteToUtf16(const char* bytes, int32_t offset, int32_t n) {
  if (n < 0) n = 0;
  auto* out = static_cast<uint16_t*>(MemAlloc(sizeof(uint16_t) * (size_t(n) + 1)));
  if (out == nullptr) return nullptr;
  const auto* p = reinterpret_cast<const uint8_t*>(bytes) + offset;
  int32_t written = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (IsDbcsLeadByte(p[i])) {
      if (i + 1 >= n) break;  // a lead byte as the last byte is dropped
      out[written++] = static_cast<uint16_t>(p[i] << 8 | p[i + 1]);
      ++i;
    } else {
      out[written++] = p[i];
    }
  }
  out[written] = 0;
  return out;
}

char* Utf16ToMultiByte(const uint16_t* units, int32_t offset, int32_t n) {
  if (n < 0) n = 0;
  auto* out = static_cast<char*>(MemAlloc(size_t(n) * 2 + 1));
  if (out == nullptr) return nullptr;
  size_t written = 0;
  for (int32_t i = 0; i < n; ++i) {
    const uint16_t u = units[offset + i];
    if (u > 255) out[written++] = static_cast<char>(u >> 8);
    out[written++] = static_cast<char>(u & 0xFF);
  }
  out[written] = 0;
  return out;
}

char* CellsToNarrow(const CharCell* cells, int32_t n, int version) {
  if (n < 0) n = 0;
  // A 16-bit unit takes at most three bytes in UTF-8, so three per cell plus the terminator cover
  // both encodings.
  auto* out = static_cast<char*>(MemAlloc(size_t(n) * 3 + 1));
  if (out == nullptr) return nullptr;
  auto* p = reinterpret_cast<uint8_t*>(out);
  const uint8_t* end = p + size_t(n) * 3;
  for (int32_t i = 0; i < n; ++i) {
    const uint16_t c = cells[i].ch;
    if (version >= 6) {
      p += EncodeUtf8Char(c, p, end);
    } else {
      if (c > 255) *p++ = static_cast<uint8_t>(c >> 8);
      *p++ = static_cast<uint8_t>(c & 0xFF);
    }
  }
  *p = 0;
  return out;
}

uint16_t* CellsToWide(const CharCell* cells, int32_t n) {
  if (n < 0) n = 0;
  auto* out = static_cast<uint16_t*>(MemAlloc(sizeof(uint16_t) * (size_t(n) + 1)));
  if (out == nullptr) return nullptr;
  for (int32_t i = 0; i < n; ++i) out[i] = cells[i].ch;
  out[n] = 0;
  return out;
}

bool CellsAreAscii(const CharCell* cells, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    if (cells[i].ch >= 128) return false;
  }
  return true;
}

}  // namespace vxm
