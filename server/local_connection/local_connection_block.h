// The block that every player of the user shares for local connections:
// a header, one message slot and the names area of registered connection
// names, each followed by its protocol marker ("::3"). Read and written
// only through these functions, under the block's lock. Another process
// may have written anything there: every length and walk is bounded by
// the block, and a damaged part reads as empty.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vxm {

constexpr uint32_t kLocalConnectionBlockSize = 64528;
constexpr uint32_t kLocalConnectionSlotOffset = 16;
constexpr uint32_t kLocalConnectionSlotSize = 40960;
constexpr uint32_t kLocalConnectionNamesOffset = 40976;
constexpr uint32_t kLocalConnectionNamesSize = 23552;
// The protocol version this player registers its names with.
constexpr int kLocalConnectionVersion = 3;

class LocalConnectionBlock {
 public:
  explicit LocalConnectionBlock(uint8_t* view) : view_(view) {}

  // Marker 1, the creation word 1, an empty slot and an empty names area.
  void Initialise();
  uint32_t marker() const { return Word(0); }

  // The slot. A stored length past the slot counts as an empty slot.
  uint32_t tick() const { return Word(8); }
  uint32_t length() const;
  const uint8_t* message() const { return view_ + kLocalConnectionSlotOffset; }
  // False (the slot unchanged) for a message longer than the slot.
  bool PutMessage(uint32_t tick, const uint8_t* bytes, size_t count);
  void EmptySlot();

  // Empties a slot whose length is past the slot and a names area that does
  // not end inside the block; true when something had to be mended.
  bool Repair();

  // Names, compared ignoring ASCII case.
  bool HasName(const char* name) const;
  // 0 when absent, else the owner's version (1 without a marker).
  int NameVersion(const char* name) const;
  // False when the name is registered already or its entry does not fit.
  bool AddName(const char* name);
  // False when the name is not registered.
  bool RemoveName(const char* name);

 private:
  uint32_t Word(uint32_t offset) const;
  void SetWord(uint32_t offset, uint32_t value);
  // Length of the string at offset of the names area, or -1 when it runs
  // past the area.
  int32_t StringLength(uint32_t offset) const;
  // Offset of the entry equal to name, or of the empty string that ends
  // the area; -1 when the area has no end.
  int32_t FindName(const char* name) const;
  uint8_t* names() const { return view_ + kLocalConnectionNamesOffset; }

  uint8_t* view_;
};

}  // namespace vxm
