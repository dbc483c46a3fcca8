/*
 * Decodes screen video, a picture cut into a grid of separately compressed blocks that persist
 * from frame to frame. A frame header fixes the geometry, then DecodeBlockSet walks the grid and
 * DecodeBlock updates the blocks that have data; Paint finally copies every block to the bitmap.
 * Version 1 blocks are plain zlib images, while version 2 adds palette codes, row bands and blocks
 * built on an earlier saved image. The store's shared buffer is scratch space for one block at a
 * time, so its contents must be used before the next block is inflated.
 */
#include "player/video/screen_video_decoder.h"

#include <zlib.h>

#include <cstring>
#include <new>

#include "core/memory/mem_alloc.h"
#include "player/display/display_object.h"
#include "media/sound/stream_message.h"

namespace vxm {

namespace {

// Colours are 0xRRGGBB, indexed by code bytes below 128. Each store starts with its own copy,
// which a version 2 frame may replace.
constexpr uint32_t kDefaultPalette[128] = {
    0x000000, 0x333333, 0x666666, 0x999999, 0xCCCCCC, 0xFFFFFF, 0x330000, 0x660000,
    0x990000, 0xCC0000, 0xFF0000, 0x003300, 0x006600, 0x009900, 0x00CC00, 0x00FF00,
    0x000033, 0x000066, 0x000099, 0x0000CC, 0x0000FF, 0x333300, 0x666600, 0x999900,
    0xCCCC00, 0xFFFF00, 0x003333, 0x006666, 0x009999, 0x00CCCC, 0x00FFFF, 0x330033,
    0x660066, 0x990099, 0xCC00CC, 0xFF00FF, 0xFFFF33, 0xFFFF66, 0xFFFF99, 0xFFFFCC,
    0xFF33FF, 0xFF66FF, 0xFF99FF, 0xFFCCFF, 0x33FFFF, 0x66FFFF, 0x99FFFF, 0xCCFFFF,
    0xCCCC33, 0xCCCC66, 0xCCCC99, 0xCCCCFF, 0xCC33CC, 0xCC66CC, 0xCC99CC, 0xCCFFCC,
    0x33CCCC, 0x66CCCC, 0x99CCCC, 0xFFCCCC, 0x999933, 0x999966, 0x9999CC, 0x9999FF,
    0x993399, 0x996699, 0x99CC99, 0x99FF99, 0x339999, 0x669999, 0xCC9999, 0xFF9999,
    0x666633, 0x666699, 0x6666CC, 0x6666FF, 0x663366, 0x669966, 0x66CC66, 0x66FF66,
    0x336666, 0x996666, 0xCC6666, 0xFF6666, 0x333366, 0x333399, 0x3333CC, 0x3333FF,
    0x336633, 0x339933, 0x33CC33, 0x33FF33, 0x663333, 0x993333, 0xCC3333, 0xFF3333,
    0x003366, 0x336600, 0x660033, 0x006633, 0x330066, 0x663300, 0x336699, 0x669933,
    0x993366, 0x339966, 0x663399, 0x996633, 0x6699CC, 0x99CC66, 0xCC6699, 0x66CC99,
    0x9966CC, 0xCC9966, 0x99CCFF, 0xCCFF99, 0xFF99CC, 0x99FFCC, 0xCC99FF, 0xFFCC99,
    0x111111, 0x222222, 0x444444, 0x555555, 0xAAAAAA, 0xBBBBBB, 0xDDDDDD, 0xEEEEEE,
};

// Sizes in the stream are big-endian.
inline uint32_t ReadU16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }

// Grows a block buffer to at least `size` bytes, zero-filled; the old bytes
// are kept.
bool Reserve(uint8_t** buffer, uint32_t* capacity, uint32_t size) {
  if (*capacity >= size) return true;
  auto* grown = static_cast<uint8_t*>(MemAlloc(size));
  if (grown == nullptr) return false;
  std::memset(grown, 0, size);
  if (*buffer != nullptr) std::memcpy(grown, *buffer, *capacity);
  MemFree(*buffer);
  *buffer = grown;
  *capacity = size;
  return true;
}

// An empty copy still reserves one byte, so the buffer is non-null with length 0 afterwards.
bool CopyInto(uint8_t** buffer, uint32_t* length, uint32_t* capacity, const uint8_t* bytes, uint32_t n) {
  if (!Reserve(buffer, capacity, n == 0 ? 1 : n)) return false;
  if (n > 0) std::memcpy(*buffer, bytes, n);
  *length = n;
  return true;
}

void FreeBlock(ScreenVideoBlock* block) {
  if (block == nullptr) return;
  MemFree(block->pixels);
  MemFree(block->saved);
  MemFree(block->codes);
  MemFree(block);
}

// An inflate stream over one block's data, primed with a dictionary when raw.
struct BlockInflater {
  z_stream z{};
  bool open = false;

  bool Start(bool raw, const uint8_t* dictionary, uint32_t dictionaryLength) {
    // Negative window bits select raw deflate without a zlib header. Only in that mode can the
    // dictionary be set straight away, before any input has been inflated.
    open = (raw ? inflateInit2(&z, -MAX_WBITS) : inflateInit(&z)) == Z_OK;
    if (!open) return false;
    if (raw && dictionaryLength > 0) {
      // The window holds at most 32 KiB: the end of the primer is what counts.
      const uint32_t keep = dictionaryLength > 32768 ? 32768 : dictionaryLength;
      if (inflateSetDictionary(&z, dictionary + (dictionaryLength - keep), keep) != Z_OK) return false;
    }
    return true;
  }
  // Inflates into out; the result code of the last inflate call.
  int Run(const uint8_t* in, uint32_t inLength, uint8_t* out, uint32_t outLength, uint32_t* produced,
          int flush) {
    z.next_in = const_cast<Bytef*>(in);
    z.avail_in = inLength;
    z.next_out = out;
    z.avail_out = outLength;
    int result = Z_OK;
    // Stops when the output is full, the input is used up, or zlib reports anything but Z_OK.
    // Running out of input can therefore still return Z_OK, and callers must look at the produced
    // count.
    while (z.avail_out > 0) {
      result = inflate(&z, flush);
      if (result != Z_OK) break;
      if (z.avail_in == 0) break;
    }
    *produced = outLength - z.avail_out;
    return result;
  }
  ~BlockInflater() {
    if (open) inflateEnd(&z);
  }
};

}  // namespace

uint32_t ScreenVideoSharedSize(int32_t blockWidth, int32_t blockHeight) {
  // Slightly over three bytes per pixel, so a full block image fits: 32 x 32 gives 3194 + 32 =
  // 3226, rounded down to 3216, against 3072 image bytes. A 16 x 16 block would get 816 and is
  // raised to 1024.
  const uint32_t size = ((uint32_t(blockWidth) * uint32_t(blockHeight) * 312 / 100 + 32) & ~15u);
  return size < 1024 ? 1024 : size;
}

uint32_t ScreenVideoDefaultColour(int index) { return index >= 0 && index < 128 ? kDefaultPalette[index] : 0; }

ScreenVideoBlockStore::ScreenVideoBlockStore() { std::memcpy(palette, kDefaultPalette, sizeof palette); }

ScreenVideoBlockStore::~ScreenVideoBlockStore() {
  FreeGrid();
  MemFree(shared);
  MemFree(colours15);
}

bool ScreenVideoBlockStore::Decompress(uint8_t* dest, uint32_t* destLength, const uint8_t* source,
                                       uint32_t sourceLength) {
  // Empty input succeeds with zero bytes, without asking zlib, which would report an error.
  // Otherwise destLength carries the capacity in and the produced size out.
  if (sourceLength == 0) {
    *destLength = 0;
    return true;
  }
  uLongf n = *destLength;
  const int result = uncompress(dest, &n, source, sourceLength);
  *destLength = uint32_t(n);
  return result == Z_OK;
}

void ScreenVideoBlockStore::FreeGrid() {
  if (grid != nullptr) {
    for (int32_t i = 0; i < BlockCount(); ++i) FreeBlock(grid[i]);
    MemFree(grid);
  }
  grid = nullptr;
  blocksAcross = blocksDown = 0;
}

// An unchanged geometry must keep the grid, because blocks that a frame leaves out go on showing
// their earlier pixels. Any change discards all blocks and the scratch buffer, whose size follows
// the block size. After a failure the grid is null, so the next call tries again even with the
// same sizes.
bool ScreenVideoBlockStore::Configure(int32_t width, int32_t height, int32_t blockW, int32_t blockH) {
  if (grid != nullptr && width == imageWidth && height == imageHeight && blockW == blockWidth &&
      blockH == blockHeight)
    return true;
  MemFree(shared);
  shared = nullptr;
  sharedSize = ScreenVideoSharedSize(blockW, blockH);
  FreeGrid();
  imageWidth = width;
  imageHeight = height;
  blockWidth = blockW;
  blockHeight = blockH;
  // Rounded up so that a partial block covers the remainder: width 100 with blocks of 32 gives 4
  // across, the last one 4 pixels wide.
  const int32_t across = (width + blockW - 1) / blockW, down = (height + blockH - 1) / blockH;
  grid = static_cast<ScreenVideoBlock**>(MemAlloc(sizeof(ScreenVideoBlock*) * size_t(across) * size_t(down)));
  if (grid == nullptr) return false;
  // Null entries let FreeGrid run over a half-filled grid when a later block allocation fails.
  std::memset(grid, 0, sizeof(ScreenVideoBlock*) * size_t(across) * size_t(down));
  blocksAcross = across;
  blocksDown = down;
  for (int32_t row = 0; row < down; ++row)
    for (int32_t column = 0; column < across; ++column) {
      auto* block = static_cast<ScreenVideoBlock*>(MemAlloc(sizeof(ScreenVideoBlock)));
      if (block == nullptr) {
        FreeGrid();
        return false;
      }
      new (block) ScreenVideoBlock();
      block->width = column == across - 1 ? width - column * blockW : blockW;
      block->height = row == down - 1 ? height - row * blockH : blockH;
      // Byte position in a packed picture of three bytes per pixel: for width 100 and 32 x 32
      // blocks, row 1, column 2 starts at (3200 + 64) * 3 = 9792.
      block->offset = (blockH * width * row + blockW * column) * 3;
      block->rowBytes = width * 3;
      grid[row * across + column] = block;
    }
  return true;
}

ScreenVideoDecoder::ScreenVideoDecoder() = default;
ScreenVideoDecoder::~ScreenVideoDecoder() = default;

bool ScreenVideoDecoder::DecodeMessage(DisplayObject* video, const StreamMessage* message, bool) {
  if (message == nullptr || message->data == nullptr) return false;
  return Decode(video, message->data, message->Length());
}

bool ScreenVideoDecoder::DecodeData(DisplayObject* video, const uint8_t* bytes, size_t length) {
  return Decode(video, bytes, length);
}

bool ScreenVideoDecoder::IsKeyFrame(DisplayObject*, const uint8_t* bytes, size_t length) {
  return bytes != nullptr && length >= 5 && (bytes[0] >> 4) == 1;
}

// The blocks are updated even when there is no video or its bitmap cannot be prepared, because
// later frames build on them. Such a frame still counts as decoded.
bool ScreenVideoDecoder::Decode(DisplayObject* video, const uint8_t* bytes, size_t length) {
  if (!DecodeFrame(bytes, length)) return false;
  ++decodedFrames;
  if (video != nullptr &&
      PrepareVideoBitmap(video, store_.imageWidth, store_.imageHeight, false, false)) {
    BitmapSurface* bitmap = video->extras().bitmapSurface;
    bitmap->Lock();
    Paint(bitmap);
    bitmap->Unlock();
  }
  return true;
}

// Runs for each version 2 frame, since Configure may have dropped the scratch buffer, which the
// version 2 block code uses without checking. The colour table is built once; it widens each 5-bit
// component by 8, so index 0x7C00 becomes 0xF80000.
bool ScreenVideoDecoder::EnsureVersion2Tables() {
  if (store_.shared == nullptr) {
    store_.shared = static_cast<uint8_t*>(MemAlloc(store_.sharedSize));
    if (store_.shared == nullptr) return false;
  }
  if (store_.colours15 == nullptr) {
    store_.colours15 = static_cast<uint32_t*>(MemAlloc(32768 * sizeof(uint32_t)));
    if (store_.colours15 == nullptr) return false;
    for (uint32_t i = 0; i < 32768; ++i)
      store_.colours15[i] = ((i >> 10) & 31) * 8 << 16 | ((i >> 5) & 31) * 8 << 8 | (i & 31) * 8;
  }
  return true;
}

bool ScreenVideoDecoder::DecodeFrame(const uint8_t* bytes, size_t length) {
  // Five bytes hold the type and the two size words; the other two are the least that can follow,
  // such as one block size.
  if (bytes == nullptr || length < 7 || (bytes[0] >> 4) == 0) return false;
  const bool version2 = (bytes[0] & 15) == 6;
  // Each word packs the block side in its top 4 bits and the picture side in the low 12: 0x1140
  // means blocks of (1 + 1) * 16 = 32 and a picture side of 320.
  const uint32_t across = ReadU16(bytes + 1), down = ReadU16(bytes + 3);
  const int32_t width = int32_t(across & 0xFFF), height = int32_t(down & 0xFFF);
  const int32_t blockW = int32_t((across >> 12) + 1) * 16, blockH = int32_t((down >> 12) + 1) * 16;
  // Pictures beyond the largest bitmap are refused before anything is made.
  if (width == 0 || height == 0 || width > kVideoMaxSide || height > kVideoMaxSide) return false;
  if (!store_.Configure(width, height, blockW, blockH)) return false;
  size_t position = 5;
  if (!version2) return DecodeBlockSet(bytes, length, &position, false);

  if (!EnsureVersion2Tables()) return false;
  for (int32_t i = 0; i < store_.BlockCount(); ++i) store_.grid[i]->updated = 0;
  const uint8_t flags = bytes[position++];
  // The new palette stays in force for later frames. One that does not unpack to exactly 384
  // bytes, 128 colours of three bytes, is ignored and the current palette remains.
  if (flags & 1) {
    if (position + 2 > length) return false;
    const uint32_t size = ReadU16(bytes + position);
    position += 2;
    if (size != 0 && position + size <= length) {
      uint8_t colours[385];
      uint32_t produced = sizeof colours;
      if (store_.Decompress(colours, &produced, bytes + position, size) && produced == 384)
        for (int i = 0; i < 128; ++i)
          store_.palette[i] = uint32_t(colours[3 * i]) << 16 | uint32_t(colours[3 * i + 1]) << 8 | colours[3 * i + 2];
      position += size;
    }
  }
  if (!DecodeBlockSet(bytes, length, &position, true)) return false;
  // A second block set may follow and is applied on top of the first. The marks are cleared again,
  // otherwise DecodeBlock would pass over blocks the first set had updated.
  if ((flags & 2) && position < length) {
    for (int32_t i = 0; i < store_.BlockCount(); ++i) store_.grid[i]->updated = 0;
    if (!DecodeBlockSet(bytes, length, &position, true)) return false;
  }
  return true;
}

// Every grid entry has a two-byte size, and size 0 means the block is unchanged. On failure the
// blocks decoded so far keep their new contents; nothing is rolled back.
bool ScreenVideoDecoder::DecodeBlockSet(const uint8_t* bytes, size_t length, size_t* position,
                                        bool version2) {
  size_t at = *position;
  for (int32_t i = 0; i < store_.BlockCount(); ++i) {
    if (at + 2 > length) return false;
    const uint32_t size = ReadU16(bytes + at);
    at += 2;
    if (at + size > length) return false;
    const uint8_t* data = bytes + at;
    at += size;
    if (size == 0) continue;
    ScreenVideoBlock* block = store_.grid[i];
    if (!DecodeBlock(block, data, size, version2)) {
      *position = at;
      return false;
    }
  }
  *position = at;
  return true;
}

// Expands codes to blue, green, red bytes. A byte below 128 is a palette index; otherwise its low
// 7 bits and the next byte form a 15-bit index, so FC 00 selects 0x7C00 and writes 00 00 F8. A
// lone first half at the end is dropped, and output stops when fewer than three bytes of room
// remain. EnsureVersion2Tables must have run before.
uint32_t ScreenVideoDecoder::ConvertCodes(const uint8_t* codes, uint32_t count, uint8_t* out,
                                          uint32_t capacity) const {
  uint32_t written = 0;
  for (uint32_t i = 0; i < count && written + 3 <= capacity; ++i) {
    uint32_t colour;
    if (codes[i] < 128) {
      colour = store_.palette[codes[i]];
    } else {
      if (i + 1 >= count) break;
      colour = store_.colours15[(uint32_t(codes[i] & 0x7F) << 8) | codes[i + 1]];
      ++i;
    }
    out[written] = uint8_t(colour);
    out[written + 1] = uint8_t(colour >> 8);
    out[written + 2] = uint8_t(colour >> 16);
    written += 3;
  }
  return written;
}

bool ScreenVideoDecoder::DecodeBlock(ScreenVideoBlock* block, const uint8_t* data, uint32_t size,
                                     bool version2) {
  const uint32_t imageBytes = uint32_t(block->width) * uint32_t(block->height) * 3;
  if (!version2) {
    // Inflated aside first: a block of the wrong size is dropped whole.
    if (store_.shared == nullptr) {
      store_.shared = static_cast<uint8_t*>(MemAlloc(store_.sharedSize));
      if (store_.shared == nullptr) return false;
    }
    uint32_t produced = store_.sharedSize;
    if (!store_.Decompress(store_.shared, &produced, data, size) || produced != imageBytes) return false;
    if (!Reserve(&block->pixels, &block->capacity, store_.sharedSize)) return false;
    std::memcpy(block->pixels, store_.shared, produced);
    block->length = produced;
    block->updated = 1;
    return true;
  }

  // Bits 3 and 4 give the pixel form: 0 for plain colours, 2 for codes. Bit 2 announces a row
  // band, whose first row and count follow the header, and bit 0 asks for a primed inflater. With
  // the low three bits clear the block is complete in itself.
  const uint8_t header = data[0];
  uint32_t used = 1;
  block->header = header;
  if (header & 4) {
    if (size < 3) return false;
    block->bandFirst = data[1];
    block->bandCount = data[2];
    used = 3;
  }
  if (block->updated) return true;  // already decoded in this pass
  const int form = (header >> 3) & 3;
  if (form == 1 || form == 3) return true;  // forms that are not decoded: the block stays
  if (!Reserve(&block->pixels, &block->capacity, store_.sharedSize)) return false;
  const uint8_t* zdata = data + used;
  const uint32_t zsize = size - used;

  if ((header & 7) == 0) {
    uint32_t produced = store_.sharedSize;
    if (!store_.Decompress(store_.shared, &produced, zdata, zsize)) return false;
    if (form == 0) {
      if (produced != imageBytes) return false;
      std::memcpy(block->pixels, store_.shared, produced);
      block->length = produced;
    } else {
      // The codes are kept as well as the pixels, because a later coded block may need them as its
      // inflate dictionary.
      if (!CopyInto(&block->codes, &block->codesLength, &block->codesCapacity, store_.shared, produced))
        return false;
      // Codes that could not fit the pixel buffer are not converted.
      if (uint64_t(block->capacity) * 2 >= uint64_t(produced) * 3)
        block->length = ConvertCodes(block->codes, produced, block->pixels, imageBytes);
    }
    // This copy is the base for streamed blocks. Only complete blocks renew it, so successive
    // streamed blocks each build on the last complete one and not on one another.
    if (!CopyInto(&block->saved, &block->savedLength, &block->savedCapacity, block->pixels, block->length))
      return false;
    block->updated = 1;
    return true;
  }
  if (!DecodeStreamedBlock(block, zdata, zsize)) return false;
  block->updated = 1;
  return true;
}

// Decodes a block that depends on the saved image, as dictionary, as background around a band, or
// both. It fails until a complete version 2 block has filled that image.
bool ScreenVideoDecoder::DecodeStreamedBlock(ScreenVideoBlock* block, const uint8_t* data, uint32_t size) {
  const uint8_t header = block->header;
  const bool coded = ((header >> 3) & 3) == 2;
  const uint32_t rowBytes = uint32_t(block->width) * 3;
  const uint32_t imageBytes = rowBytes * uint32_t(block->height);
  if (block->saved == nullptr || block->savedLength == 0) return false;
  const uint8_t* primer = nullptr;
  uint32_t primerLength = 0;
  // The dictionary must match the kind of data being inflated: earlier codes for a coded block,
  // earlier pixels otherwise. The saved pixels also serve a coded block that has no codes yet.
  if (header & 1) {
    if (coded && block->codes != nullptr && block->codesLength > 0) {
      primer = block->codes;
      primerLength = block->codesLength;
    } else {
      primer = block->saved;
      primerLength = block->savedLength;
    }
  }
  BlockInflater inflater;
  if (!inflater.Start((header & 1) != 0, primer, primerLength)) return false;

  // The band of rows that this block replaces; the rest comes from the
  // saved image.
  uint32_t bandStart = 0, bandBytes = imageBytes;
  if (header & 4) {
    const uint32_t first = block->bandFirst, count = block->bandCount;
    // The band must lie inside the block: first row 30 with 4 rows is refused at height 32.
    if (first + count > uint32_t(block->height)) return false;
    // The saved image can be shorter than the block, so the missing tail is cleared to black.
    const uint32_t keep = block->savedLength < imageBytes ? block->savedLength : imageBytes;
    std::memcpy(block->pixels, block->saved, keep);
    if (keep < imageBytes) std::memset(block->pixels + keep, 0, imageBytes - keep);
    // For a block 32 pixels wide, first row 4 and count 8 give start 384 and 768 bytes. A count of
    // 0 leaves the band as the whole block.
    if (count != 0) {
      bandStart = first * rowBytes;
      bandBytes = count * rowBytes;
    }
    if (size == 0) {  // the saved image alone
      block->length = imageBytes;
      return true;
    }
  }
  uint32_t produced = 0;
  if (!coded) {
    const int result = inflater.Run(data, size, block->pixels + bandStart, bandBytes, &produced, Z_SYNC_FLUSH);
    // On a zlib error the rows already inflated are kept and the rest of the band turns black,
    // without failing the frame.
    if (result != Z_OK && result != Z_STREAM_END) {
      std::memset(block->pixels + bandStart + produced, 0, bandBytes - produced);
      produced = bandBytes;
    }
    block->length = (header & 4) ? imageBytes : produced;
    return true;
  }
  // Codes are inflated aside because they expand on conversion. Z_BUF_ERROR is accepted: with
  // Z_FINISH, zlib returns it when the data stops before the stream's end marker, and the bytes
  // produced so far are still usable.
  const int result = inflater.Run(data, size, store_.shared, store_.sharedSize, &produced, Z_FINISH);
  if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) return false;
  const uint32_t written = ConvertCodes(store_.shared, produced, block->pixels + bandStart, bandBytes);
  // With a band, the rows around it came from the saved image, so the whole block counts as
  // filled.
  block->length = (header & 4) ? imageBytes : written;
  return true;
}

void ScreenVideoDecoder::Paint(BitmapSurface* bitmap) const {
  if (bitmap == nullptr || bitmap->bits == nullptr || bitmap->depthCode != kBitmapDepth32 ||
      store_.grid == nullptr)
    return;
  const int32_t width = bitmap->width < store_.imageWidth ? bitmap->width : store_.imageWidth;
  const int32_t height = bitmap->height < store_.imageHeight ? bitmap->height : store_.imageHeight;
  for (int32_t row = store_.blocksDown - 1; row >= 0; --row)
    for (int32_t column = 0; column < store_.blocksAcross; ++column) {
      const ScreenVideoBlock* block = store_.grid[row * store_.blocksAcross + column];
      const int32_t left = column * store_.blockWidth;
      for (int32_t k = 0; k < block->height; ++k) {
        // Blocks and their rows count from the bottom of the picture, while bitmap rows count from
        // the top: at height 240, row 0 with k = 0 lands on y = 239, and row 1 of 32-pixel blocks
        // starts at y = 207.
        const int32_t y = store_.imageHeight - 1 - (row * store_.blockHeight + k);
        if (y < 0 || y >= height) continue;
        uint8_t* out = bitmap->Row(y) + 4 * left;
        // A block that has never received pixels is painted opaque black.
        const uint8_t* in = block->pixels != nullptr && block->length > 0
                                ? block->pixels + size_t(k) * block->width * 3
                                : nullptr;
        // Clips at the right edge when the bitmap is narrower than the picture.
        for (int32_t i = 0; i < block->width && left + i < width; ++i, out += 4) {
          out[0] = in ? in[3 * i] : 0;
          out[1] = in ? in[3 * i + 1] : 0;
          out[2] = in ? in[3 * i + 2] : 0;
          out[3] = 255;
        }
      }
    }
}

}  // namespace vxm
