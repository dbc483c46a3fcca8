/*
 * Expands the first image of a GIF held in memory straight into the target's 32-bit pixels.
 * ReadHeader has to run first: it checks the signature and fills in the screen size, background
 * index and global table. Decode then walks the blocks and picks a colour table, DecodeImage
 * prepares and locks the target, and DecodeCodes turns the codes from ReadCode into pixels.
 * Reading moves one shared position that cannot pass the end of the data, so a cut file ends in
 * false, with the pixels drawn so far left in place.
 */
#include "render/image/gif_decoder.h"

#include <cstring>
#include <new>

#include "render/pixels/bitmap_surface.h"
#include "core/memory/mem_alloc.h"

namespace vxm {

// String table and bit reader of the LZW decompressor.
struct GifDecoder::LzwState {
  // An entry stands for the string of its prefix code plus one suffix byte, so a string is walked
  // from its last character to its first.
  uint16_t prefix[4096];
  uint8_t suffix[4096];
  uint8_t stack[4100];  // one string: a first character, a chain of 4096, the root
  uint8_t block[255];   // the current data sub-block
  uint16_t blockPos;
  uint16_t blockLength;
  // Holds at most 19 bits, since ReadCode adds a byte only while fewer than 12 are waiting.
  uint32_t bitBuffer;   // bits taken from the block, least significant first
  uint32_t bitCount;
};

namespace {

constexpr int32_t kPassStart[4] = {0, 4, 2, 1};
constexpr int32_t kPassStep[4] = {8, 8, 4, 2};
constexpr int32_t kTableSize = 4096;

uint16_t ReadLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

}  // namespace

// A failed allocation shows up only in Decode, which tests lzw_ and returns false.
GifDecoder::GifDecoder(const uint8_t* data, uint32_t size, BitmapSurface* target)
    : size_(size), data_(data), target_(target) {
  lzw_ = static_cast<LzwState*>(MemAlloc(sizeof(LzwState)));
  if (lzw_ != nullptr) std::memset(lzw_, 0, sizeof(LzwState));
}

GifDecoder::~GifDecoder() { MemFree(lzw_); }

bool GifDecoder::ReadBytes(uint8_t* out, uint32_t n) {
  // Added in 64 bits so that the sum cannot wrap. On failure the position stays where it was.
  if (uint64_t{position_} + n > size_) return false;
  std::memcpy(out, data_ + position_, n);
  position_ += n;
  return true;
}

bool GifDecoder::ReadColorTable(uint32_t n, ColourTable* table) {
  table->count = n;
  std::memset(table->entries, 0, sizeof table->entries);
  for (uint32_t i = 0; i < n && i < 256; ++i) {
    if (!ReadBytes(table->entries[i], 3)) return false;
  }
  return true;
}

bool GifDecoder::ReadHeader() {
  uint8_t header[13];
  if (!ReadBytes(header, 6)) return false;
  if (std::memcmp(header, "GIF87a", 6) != 0 && std::memcmp(header, "GIF89a", 6) != 0) {
    return false;
  }
  if (!ReadBytes(header + 6, 7)) return false;
  screenWidth_ = ReadLe16(header + 6);
  screenHeight_ = ReadLe16(header + 8);
  uint8_t flags = header[10];
  backgroundIndex_ = header[11];
  // The low three bits give a power of two: 0 means 2 entries, 7 means 256. Without flag 0x80 no
  // table follows and globalTable_ keeps its count of 0.
  globalTableSize_ = static_cast<uint16_t>(2u << (flags & 7));
  if (flags & 0x80) return ReadColorTable(globalTableSize_, &globalTable_);
  return true;
}

// Next code of `bits` bits: -1 at the zero-length terminator of the image
// data (also in the middle of a code), -2 when the data is cut.
int32_t GifDecoder::ReadCode(int32_t bits) {
  LzwState& s = *lzw_;
  while (s.bitCount < static_cast<uint32_t>(bits)) {
    if (s.blockPos == s.blockLength) {
      uint8_t length;
      if (!ReadBytes(&length, 1)) return -2;
      if (length == 0) return -1;
      if (!ReadBytes(s.block, length)) return -2;
      s.blockPos = 0;
      s.blockLength = length;
    }
    // New bytes go above the waiting bits. With 3 bits left and a 9-bit code, one byte makes 11,
    // and 2 remain once the code is taken from the low end.
    s.bitBuffer |= uint32_t(s.block[s.blockPos++]) << s.bitCount;
    s.bitCount += 8;
  }
  int32_t code = static_cast<int32_t>(s.bitBuffer & ((1u << bits) - 1));
  s.bitBuffer >>= bits;
  s.bitCount -= static_cast<uint32_t>(bits);
  return code;
}

bool GifDecoder::Decode() {
  if (lzw_ == nullptr) return false;
  for (;;) {
    uint8_t introducer;
    if (!ReadBytes(&introducer, 1)) return false;
    if (introducer == 0x21) {
      uint8_t label;
      if (!ReadBytes(&label, 1)) return false;
      if (label == 0xF9) {
        uint8_t blockSize;
        uint8_t control[4];
        if (!ReadBytes(&blockSize, 1) || blockSize != 4 || !ReadBytes(control, 4)) return false;
        // Kept until the image is reached. The initial -1 matches no table index.
        if (control[0] & 1) transparentIndex_ = control[3];
      }
      // Runs for every extension, skipping the sub-blocks still unread up to the zero length.
      for (;;) {
        uint8_t length;
        if (!ReadBytes(&length, 1)) return false;
        if (length == 0) break;
        if (uint64_t{position_} + length > size_) return false;
        position_ += length;
      }
    } else if (introducer == 0x2C) {
      uint8_t d[9];
      if (!ReadBytes(d, 9)) return false;
      uint8_t flags = d[8];
      const ColourTable* table = &globalTable_;
      if (flags & 0x80) {
        if (!ReadColorTable(2u << (flags & 7), &localTable_)) return false;
        table = &localTable_;
      }
      return DecodeImage(ReadLe16(d), ReadLe16(d + 2), ReadLe16(d + 4), ReadLe16(d + 6), *table,
                         (flags & 0x40) != 0);
    } else {
      return false;  // the trailer, or a block this decoder does not know
    }
  }
}

bool GifDecoder::DecodeImage(int32_t left, int32_t top, int32_t width, int32_t height,
                             const ColourTable& table, bool interlaced) {
  // A new target gets the size of the logical screen, not of the image; an existing one keeps its
  // size and drawing is clipped to it.
  if (target_->IsEmpty()) {
    if (!target_->Init(kBitmapDepth32, screenWidth_, screenHeight_, nullptr, false)) return false;
    target_->hasAlpha = transparentIndex_ >= 0 ? 1 : 0;
  }
  const bool locked = target_->HasPixels();
  if (locked) {
    target_->Lock();
    if (target_->bits != nullptr && target_->depthCode == kBitmapDepth32) {
      uint32_t background = 0;
      // The image may cover only part of the screen, so the whole target is filled first, with 0
      // when the background is the transparent index.
      if (backgroundIndex_ != transparentIndex_) {
        const uint8_t* e = table.entries[backgroundIndex_ & 0xFF];
        background = 0xFF000000u | uint32_t(e[0]) << 16 | uint32_t(e[1]) << 8 | e[2];
      }
      for (int32_t y = 0; y < target_->height; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(target_->Row(y));
        for (int32_t x = 0; x < target_->width; ++x) row[x] = background;
      }
    }
  }
  bool ok = DecodeCodes(left, top, width, height, table, interlaced);
  if (locked) target_->Unlock();
  return ok;
}

bool GifDecoder::DecodeCodes(int32_t left, int32_t top, int32_t width, int32_t height,
                             const ColourTable& table, bool interlaced) {
  LzwState& s = *lzw_;
  s.blockPos = s.blockLength = 0;
  s.bitBuffer = s.bitCount = 0;
  uint8_t minCodeSize;
  if (!ReadBytes(&minCodeSize, 1)) return false;
  // Codes are at most 12 bits and the shift below must stay defined.
  if (minCodeSize < 1 || minCodeSize > 11) return false;

  // Pixels land inside both the screen and the target.
  const bool draw = target_->bits != nullptr && target_->depthCode == kBitmapDepth32;
  const int32_t drawWidth = screenWidth_ < target_->width ? screenWidth_ : target_->width;
  const int32_t drawHeight = screenHeight_ < target_->height ? screenHeight_ : target_->height;
  // Colours by code: the index is masked by the table's count - 1; the
  // transparent index gives 0.
  const uint32_t indexMask = table.count - 1;
  // Built once, so that drawing a pixel takes one lookup. A count of 0 makes the mask all ones,
  // and the 0xFF then keeps the index within the 256 entries.
  uint32_t colours[256];
  for (uint32_t code = 0; code < 256; ++code) {
    uint32_t index = code & indexMask & 0xFF;
    const uint8_t* e = table.entries[index];
    colours[code] = static_cast<int32_t>(index) == transparentIndex_
                        ? 0
                        : 0xFF000000u | uint32_t(e[0]) << 16 | uint32_t(e[1]) << 8 | e[2];
  }

  // For a minimum size of 2 the roots are 0 to 3, clear is 4, end is 5, the first free entry is 6
  // and codes start at 3 bits.
  const int32_t clear = 1 << minCodeSize;
  const int32_t end = clear + 1;
  int32_t codeSize = minCodeSize + 1;
  int32_t next = clear + 2;
  int32_t previous = -1;  // none
  uint8_t firstChar = 0;
  int32_t x = 0, y = 0, pass = 0;
  // The target row of image row y (positions are 16-bit), or null.
  auto rowFor = [&](int32_t row) -> uint32_t* {
    int32_t py = static_cast<uint16_t>(top + row);
    if (!draw || row >= height || py >= drawHeight) return nullptr;
    return reinterpret_cast<uint32_t*>(target_->Row(py));
  };
  uint32_t* out = rowFor(0);

  int32_t code = ReadCode(codeSize);
  if (code == -1) return true;
  for (;;) {
    if (code == -2) return false;
    if (code == end) break;
    if (code == clear) {
      codeSize = minCodeSize + 1;
      next = clear + 2;
      // The code after a clear has no predecessor and therefore adds no entry.
      previous = clear;
    } else {
      int32_t sp = 0;
      int32_t current = code;
      // A code may name the entry that is only now being made. Its string is the previous one
      // followed by that string's own first character, so firstChar is pushed first and comes out
      // last.
      if (code >= next) {
        if (previous < 0) return false;
        s.stack[sp++] = firstChar;
        current = previous;
      }
      for (int32_t chain = 0; current >= clear + 2; ++chain) {
        // Damaged data could link entries in a circle. The limit ends that and keeps the stack
        // within 1 + 4096 + 1 bytes.
        if (current >= kTableSize || chain >= kTableSize) return false;
        s.stack[sp++] = s.suffix[current];
        current = s.prefix[current];
      }
      // The walk ends at a root, which is the string's first character and also the suffix of the
      // entry added below.
      firstChar = static_cast<uint8_t>(current);
      s.stack[sp++] = firstChar;
      if (previous >= 0 && previous != clear) {
        if (next >= kTableSize) return false;  // would need a 4097th entry
        s.prefix[next] = static_cast<uint16_t>(previous);
        s.suffix[next] = firstChar;
        ++next;
        // With 3-bit codes, adding entry 7 makes next 8, so the following code is read with 4
        // bits. The width stays at 12 once it gets there.
        if (next == (1 << codeSize) && codeSize < 12) ++codeSize;
      }
      previous = code;

      while (sp > 0) {
        const uint32_t colour = colours[s.stack[--sp]];
        if (y >= height) continue;  // past the image's last row
        if (out != nullptr) {
          int32_t px = static_cast<uint16_t>(left + x);
          if (px < drawWidth) out[px] = colour;
        }
        if (++x >= width) {
          x = 0;
          if (!interlaced) {
            ++y;
          } else {
            // Passes without rows are skipped. For a height of 5 the rows come as 0, 4, 2, 1, 3,
            // and then y is 5 and drawing stops.
            y += kPassStep[pass];
            while (y >= height && pass < 3) y = kPassStart[++pass];
          }
          out = rowFor(y);
        }
      }
    }
    code = ReadCode(codeSize);
    if (code == -1) return true;
  }
  // Consume the rest of the image data up to its terminator.
  for (;;) {
    code = ReadCode(codeSize);
    if (code == -1) return true;
    if (code == -2) return false;
  }
}

}  // namespace vxm
