/*
 * Reads and edits the shared block in place: header words at offsets 0 to 12, the message slot,
 * and a names area laid out as consecutive NUL-terminated strings closed by an empty one. The name
 * functions rest on FindName, which walks the strings through StringLength and so cannot leave the
 * area. Nothing here takes a lock; the caller must hold it across a whole sequence of calls.
 */
#include "server/local_connection/local_connection_block.h"

#include <cstring>

#include "core/base/cstring_utils.h"

namespace vxm {
namespace {

bool IsMarker(const uint8_t* text, int32_t length) { return length >= 2 && text[0] == ':' && text[1] == ':'; }

}  // namespace

uint32_t LocalConnectionBlock::Word(uint32_t offset) const {
  // Copying the bytes works whatever the alignment of view_.
  uint32_t value;
  std::memcpy(&value, view_ + offset, 4);
  return value;
}

void LocalConnectionBlock::SetWord(uint32_t offset, uint32_t value) { std::memcpy(view_ + offset, &value, 4); }

void LocalConnectionBlock::Initialise() {
  SetWord(0, 1);
  SetWord(4, 1);
  EmptySlot();
  // One NUL at the start is enough, since the walk stops at the first empty string; older bytes
  // behind it are not reached.
  names()[0] = 0;
}

uint32_t LocalConnectionBlock::length() const {
  // Read once, so the value tested is the value returned. 40960 passes, 40961 reads as 0.
  const uint32_t stored = Word(12);
  return stored <= kLocalConnectionSlotSize ? stored : 0;
}

bool LocalConnectionBlock::PutMessage(uint32_t tick, const uint8_t* bytes, size_t count) {
  // Tested before any write, so a refused message leaves tick, length and bytes as they were.
  if (count > kLocalConnectionSlotSize) return false;
  SetWord(8, tick);
  SetWord(12, uint32_t(count));
  if (count > 0) std::memcpy(view_ + kLocalConnectionSlotOffset, bytes, count);
  return true;
}

void LocalConnectionBlock::EmptySlot() {
  SetWord(8, 0);
  SetWord(12, 0);
}

int32_t LocalConnectionBlock::StringLength(uint32_t offset) const {
  if (offset >= kLocalConnectionNamesSize) return -1;
  // The search covers just what is left of the area, so a string without a NUL gives -1 instead of
  // running on.
  const void* end = std::memchr(names() + offset, 0, kLocalConnectionNamesSize - offset);
  return end != nullptr ? int32_t(static_cast<const uint8_t*>(end) - (names() + offset)) : -1;
}

int32_t LocalConnectionBlock::FindName(const char* name) const {
  uint32_t at = 0;
  for (;;) {
    const int32_t length = StringLength(at);
    if (length < 0) return -1;
    // The terminator's offset is also the answer for an absent name, so callers must look at the
    // byte there: 0 means not found.
    if (length == 0) return int32_t(at);
    // Markers are never names.
    const char* text = reinterpret_cast<const char*>(names() + at);
    if (!IsMarker(names() + at, length) && StrEqualNoCase(text, name)) return int32_t(at);
    at += uint32_t(length) + 1;
  }
}

bool LocalConnectionBlock::Repair() {
  bool mended = false;
  if (Word(12) > kLocalConnectionSlotSize) {
    EmptySlot();
    mended = true;
  }
  // Without a terminator no entry can be relied on, so the whole list is dropped.
  if (FindName("") < 0) {
    names()[0] = 0;
    mended = true;
  }
  return mended;
}

bool LocalConnectionBlock::HasName(const char* name) const {
  // An empty name would match the terminator itself.
  if (name == nullptr || *name == 0) return false;
  const int32_t at = FindName(name);
  return at >= 0 && names()[at] != 0;
}

int LocalConnectionBlock::NameVersion(const char* name) const {
  if (!HasName(name)) return 0;
  // A match ignores case but has equal length, so strlen(name) leads to the string after the
  // entry, where the marker would be.
  const uint32_t next = uint32_t(FindName(name)) + uint32_t(std::strlen(name)) + 1;
  const int32_t length = StringLength(next);
  if (!IsMarker(names() + next, length)) return 1;
  // A marker of another shape than two colons and a digit reads as version 1.
  const uint8_t digit = length >= 3 ? names()[next + 2] : 0;
  return digit >= '0' && digit <= '9' ? digit - '0' : 1;
}

bool LocalConnectionBlock::AddName(const char* name) {
  if (name == nullptr || *name == 0) return false;
  const int32_t at = FindName(name);
  // A non-zero byte at the offset is an existing entry; a zero byte is the terminator, which the
  // new entry overwrites.
  if (at < 0 || names()[at] != 0) return false;
  const size_t length = std::strlen(name);
  static const char kMarker[] = "::3";
  // name, NUL, marker, NUL and the new terminating NUL.
  const size_t entry = length + 1 + sizeof kMarker;
  // For "abc" entry is 3 + 1 + 4 = 8, and the new terminator makes it 9 bytes that must fit from
  // at on.
  if (size_t(at) + entry + 1 > kLocalConnectionNamesSize) return false;
  uint8_t* out = names() + at;
  std::memcpy(out, name, length + 1);
  std::memcpy(out + length + 1, kMarker, sizeof kMarker);
  out[entry] = 0;
  return true;
}

bool LocalConnectionBlock::RemoveName(const char* name) {
  if (!HasName(name)) return false;
  const uint32_t at = uint32_t(FindName(name));
  uint32_t span = uint32_t(std::strlen(name)) + 1;
  const int32_t next = StringLength(at + span);
  if (next < 0) return false;
  // An entry without a marker is removed alone, so the name behind it stays.
  if (IsMarker(names() + at + span, next)) span += uint32_t(next) + 1;
  // The rest of the list moves down, its terminating NUL included.
  const int32_t end = FindName("");
  if (end < 0 || uint32_t(end) < at + span) return false;
  // Example: "abc", "::3", "de", "::3" start at 0, 4, 8 and 11 and end at 15. Removing "abc" has a
  // span of 8 and moves 15 + 1 - 8 = 8 bytes to the front.
  std::memmove(names() + at, names() + at + span, uint32_t(end) + 1 - (at + span));
  return true;
}

}  // namespace vxm
