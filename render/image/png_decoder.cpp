/*
 * Turns a PNG held in memory into premultiplied 32-bit pixels. ReadHeader has to succeed before
 * Decode, which walks the chunks, inflates the image data of all passes into one zeroed buffer and
 * collects palette, transparency and gamma on the way. Pixels are made only after that walk:
 * Unfilter restores a row in place, StoreRow unpacks its samples and StorePixel places and writes
 * them. PassGeometry, StoreRow and StorePixel depend on pass_, which Decode sets before calling
 * them. A cut chunk or a bad CRC ends the walk just as IEND does, and the data inflated by then is
 * still drawn.
 */
#include "render/image/png_decoder.h"

#include <zlib.h>

#include <cmath>
#include <cstring>

#include "render/pixels/bitmap_surface.h"
#include "core/memory/mem_alloc.h"

namespace vxm {

namespace {

constexpr uint8_t kSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

// The first letter goes into the top byte, as ReadBe32 delivers a type field: IHDR is 0x49484452.
constexpr uint32_t ChunkType(const char (&name)[5]) {
  return uint32_t(uint8_t(name[0])) << 24 | uint32_t(uint8_t(name[1])) << 16 |
         uint32_t(uint8_t(name[2])) << 8 | uint32_t(uint8_t(name[3]));
}

constexpr uint32_t kIhdr = ChunkType("IHDR");
constexpr uint32_t kIdat = ChunkType("IDAT");
constexpr uint32_t kIend = ChunkType("IEND");
constexpr uint32_t kPlte = ChunkType("PLTE");
constexpr uint32_t kTrns = ChunkType("tRNS");
constexpr uint32_t kGama = ChunkType("gAMA");

// Adam7; index 0 is a non-interlaced image.
constexpr int32_t kXStep[8] = {1, 8, 8, 4, 4, 2, 2, 1};
constexpr int32_t kYStep[8] = {1, 8, 8, 8, 4, 4, 2, 2};
// Pixel x of a pass lies in column x * step + start, so pass 4 covers columns 2, 6, 10 and so on.
constexpr int32_t kXStart[8] = {0, 0, 4, 0, 2, 0, 1, 0};
constexpr int32_t kYStart[8] = {0, 0, 0, 4, 0, 2, 0, 1};

uint32_t ReadBe32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The multiplication copies g into red, green and blue, so g must not exceed 255.
uint32_t Grey(uint32_t g) { return 0xFF000000u | g * 0x010101u; }

// Brings a grey sample of a low bit depth to 8 bits.
uint32_t ScaleGrey(uint32_t v, int32_t depth) {
  switch (depth) {
    case 1: return v != 0 ? 255 : 0;
    // The factors stretch the range to 255: 3 * 85 and 15 * 17.
    case 2: return v * 85;
    case 4: return v * 17;
    default: return v;
  }
}

// PassGeometry and StoreRow rely on this check: depths below 8 occur only with one sample per
// pixel.
bool ValidTypeAndDepth(int32_t type, int32_t depth) {
  switch (type) {
    case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6: return depth == 8 || depth == 16;
    default: return false;
  }
}

int32_t SamplesPerPixel(int32_t type) {
  switch (type) {
    case 2: return 3;
    case 4: return 2;
    case 6: return 4;
    default: return 1;
  }
}

// a when pa <= pb and pa <= pc, else b when pb <= pc, else c (without branches).
inline uint8_t Paeth(int32_t a, int32_t b, int32_t c) {
  // The distances of the prediction a + b - c from a, b and c. For a = 10, b = 20, c = 12 they are
  // 8, 2 and 6, so b is returned.
  int32_t pa = std::abs(b - c);
  int32_t pb = std::abs(a - c);
  int32_t pc = std::abs(a + b - 2 * c);
  int32_t other = pb <= pc ? b : c;
  int32_t least = pb <= pc ? pb : pc;
  return static_cast<uint8_t>(pa <= least ? a : other);
}

// Undoes the filter of one row in place; prev is the previous row of the
// same pass (without its filter byte) or null. Sums are modulo 256.
void Unfilter(uint8_t filter, uint8_t* row, const uint8_t* prev, int32_t length, int32_t bpp) {
  const int32_t lead = bpp < length ? bpp : length;  // bytes without a left neighbour
  switch (filter) {
    case 1:
      // Runs left to right because the left neighbour must already be restored: 10, 5, 5 with one
      // byte per pixel becomes 10, 15, 20.
      for (int32_t i = bpp; i < length; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - bpp]);
      break;
    case 2:
      // The row above the first one counts as zeros, so there is nothing to add.
      if (prev == nullptr) break;
      for (int32_t i = 0; i < length; ++i) row[i] = static_cast<uint8_t>(row[i] + prev[i]);
      break;
    case 3:
      if (prev == nullptr) {
        for (int32_t i = bpp; i < length; ++i) row[i] = static_cast<uint8_t>(row[i] + (row[i - bpp] >> 1));
      } else {
        for (int32_t i = 0; i < lead; ++i) row[i] = static_cast<uint8_t>(row[i] + (prev[i] >> 1));
        for (int32_t i = bpp; i < length; ++i) {
          // The sum is an int, so 200 and 100 average to 150 without wrapping at 256.
          row[i] = static_cast<uint8_t>(row[i] + ((row[i - bpp] + prev[i]) >> 1));
        }
      }
      break;
    case 4:
      if (prev == nullptr) {
        // Paeth of (a, 0, 0) is a.
        for (int32_t i = bpp; i < length; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - bpp]);
      } else {
        // With nothing to the left, Paeth of (0, b, 0) is b.
        for (int32_t i = 0; i < lead; ++i) row[i] = static_cast<uint8_t>(row[i] + prev[i]);
        for (int32_t i = bpp; i < length; ++i) {
          row[i] = static_cast<uint8_t>(row[i] + Paeth(row[i - bpp], prev[i], prev[i - bpp]));
        }
      }
      break;
    default: break;  // 0 and unknown filters change nothing
  }
}

}  // namespace

PngDecoder::PngDecoder(const uint8_t* data, uint32_t size, BitmapSurface* target)
    : target_(target), size_(size), data_(data) {
  // A last entry of 0 means that no gamma table is in force; StorePixel tests only this entry.
  gamma_[255] = 0;
}

// Hands out a pointer into the borrowed data, not a copy.
bool PngDecoder::Reserve(const uint8_t** out, uint32_t n) {
  if (uint64_t{position_} + n > size_) return false;
  *out = data_ + position_;
  position_ += n;
  return true;
}

// Returns the data length of a good chunk and leaves the position at its
// data; -1 for IEND, a truncated chunk or a bad CRC. Lengths are compared
// with what is left in 64 bits, so a length near 2^32 cannot wrap.
int64_t PngDecoder::ReadChunk(uint32_t* type) {
  uint64_t left = size_ - uint64_t{position_};
  if (left < 8) return -1;
  const uint8_t* p = data_ + position_;
  uint32_t length = ReadBe32(p);
  *type = ReadBe32(p + 4);
  // The 12 bytes are the length, type and CRC fields. Passing this test also keeps the CRC read
  // below inside the data.
  if (uint64_t{length} + 12 > left) return -1;
  // The standard CRC-32 (reflected 0xEDB88320) of the type and the data.
  uint32_t crc = static_cast<uint32_t>(crc32(0, p + 4, static_cast<uInt>(length) + 4));
  if (crc != ReadBe32(p + 8 + length)) return -1;
  position_ += 8;
  if (*type == kIend) return -1;
  return length;
}

bool PngDecoder::ReadHeader() {
  const uint8_t* signature;
  if (!Reserve(&signature, 8) || std::memcmp(signature, kSignature, 8) != 0) return false;
  uint32_t type = 0;
  if (ReadChunk(&type) != 13 || type != kIhdr) return false;
  if (!Reserve(&ihdr_, 13)) return false;
  position_ += 4;  // the CRC, checked above
  int32_t w = static_cast<int32_t>(ReadBe32(ihdr_));
  int32_t h = static_cast<int32_t>(ReadBe32(ihdr_ + 4));
  // A size of 2^31 or more turns negative in the cast and fails the lower bound.
  if (w < 1 || w > kMaxSide || h < 1 || h > kMaxSide) return false;
  width_ = w;
  height_ = h;
  bitDepth_ = ihdr_[8];
  colourType_ = ihdr_[9];
  if (!ValidTypeAndDepth(colourType_, bitDepth_)) return false;
  if (colourType_ == 4 || colourType_ == 6) hasAlpha_ = 1;
  if (ihdr_[10] != 0 || ihdr_[11] != 0 || ihdr_[12] > 1) return false;
  pass_ = ihdr_[12];
  interlaced_ = ihdr_[12] == 1;
  headerOk_ = true;
  return true;
}

uint32_t PngDecoder::PassGeometry() {
  int32_t p = pass_;
  // Rounds up. Pass 2 starts at column 4 with step 8, so a width of 5 gives (5 - 4 + 7) / 8 = 1
  // pixel and a width of 4 gives none.
  int32_t pixels = (width_ - kXStart[p] + kXStep[p] - 1) / kXStep[p];
  int32_t rows = (height_ - kYStart[p] + kYStep[p] - 1) / kYStep[p];
  int32_t samples = SamplesPerPixel(colourType_);
  passRowBytes_ = ((pixels * bitDepth_ + 7) / 8) * samples;
  passRows_ = rows;
  // At least 1: for packed pixels the filters take the previous byte as the left neighbour.
  bytesPerPixel_ = ((bitDepth_ + 7) / 8) * samples;
  // An empty pass takes no bytes in the stream, not even filter bytes.
  if (pixels <= 0 || rows <= 0) {
    passRows_ = 0;
    return 0;
  }
  // Each row starts with a byte that names its filter.
  passRowBytes_ += 1;
  return static_cast<uint32_t>(passRowBytes_) * static_cast<uint32_t>(rows);
}

void PngDecoder::BuildGammaTable(uint32_t value) {
  // The chunk stores gamma times 100000. 45455 gives an exponent of about 1, and 128 maps to 127.
  // A value of 0 gives an infinite exponent and a table of zeros, which StorePixel treats as no
  // table.
  double e = value != 0 ? 1.0 / (value * 0.00001 * 2.2) : HUGE_VAL;
  for (int i = 0; i < 256; ++i) {
    gamma_[i] = static_cast<uint8_t>(std::pow(i / 256.0, e) * 255.0);
  }
}

bool PngDecoder::HandleTransparency(const uint8_t* chunk, uint32_t length) {
  hasAlpha_ = 1;
  if (colourType_ == 3) {
    if (length > 256) return false;
    for (uint32_t i = 0; i < length; ++i) {
      // Replaces the alpha and keeps the colour. This only lasts when PLTE came earlier, because
      // PLTE rewrites all 256 entries.
      palette_[i] = (palette_[i] & 0x00FFFFFFu) | uint32_t(chunk[i]) << 24;
    }
  } else if (colourType_ == 0) {
    if (length != 2) return false;
    uint32_t g = uint32_t(chunk[0]) << 8 | chunk[1];
    // Reduced the same way as the pixels in StoreRow, so that the two can match: sample 2 at depth
    // 2 is 170 in both.
    g = bitDepth_ == 16 ? g >> 8 : ScaleGrey(g, bitDepth_);
    transparentColour_ = Grey(g);
  } else if (colourType_ == 2) {
    if (length != 6) return false;
    // Each sample takes two bytes, high byte first. Depth 16 uses the high byte, while at depth 8
    // the value sits in the low one.
    int k = bitDepth_ == 16 ? 0 : 1;
    transparentColour_ = 0xFF000000u | uint32_t(chunk[k]) << 16 | uint32_t(chunk[2 + k]) << 8 |
                         chunk[4 + k];
  }
  return true;
}

void PngDecoder::StorePixel(uint32_t colour, int32_t x, int32_t y) {
  x = x * kXStep[pass_] + kXStart[pass_];
  y = y * kYStep[pass_] + kYStart[pass_];
  if (x >= target_->width || y >= target_->height) return;
  uint32_t* out = reinterpret_cast<uint32_t*>(target_->Row(y)) + x;
  // A key has 0xFF in its top byte, so 0 can stand for no key. The test comes before gamma because
  // the key is stored uncorrected.
  if (transparentColour_ != 0 && ((colour ^ transparentColour_) & 0x00FFFFFFu) == 0) {
    *out = 0;
    return;
  }
  if (gamma_[255] != 0) {
    colour = (colour & 0xFF000000u) | uint32_t(gamma_[(colour >> 16) & 0xFF]) << 16 |
             uint32_t(gamma_[(colour >> 8) & 0xFF]) << 8 | gamma_[colour & 0xFF];
  }
  uint32_t a = colour >> 24;
  // Opaque colours skip the multiplication, whose shift by 8 would turn 255 into 254.
  if (a == 255) {
    *out = colour;
  } else if (a == 0) {
    *out = 0;
  } else {
    // With an alpha of 128, 255 becomes 127. The result stays below the alpha, as premultiplied
    // pixels need.
    uint32_t r = (((colour >> 16) & 0xFF) * a) >> 8;
    uint32_t g = (((colour >> 8) & 0xFF) * a) >> 8;
    uint32_t b = ((colour & 0xFF) * a) >> 8;
    *out = a << 24 | r << 16 | g << 8 | b;
  }
}

// Converts the unfiltered bytes of one pass row (without the filter byte).
void PngDecoder::StoreRow(const uint8_t* row, int32_t y) {
  // Must agree with the pixel count in PassGeometry, which sized the row.
  int32_t pixels = (width_ - kXStart[pass_] + kXStep[pass_] - 1) / kXStep[pass_];
  const bool wide = bitDepth_ == 16;
  const int step = wide ? 2 : 1;  // bytes per sample; the high byte comes first
  switch (colourType_) {
    case 0:
    case 3:
      if (wide) {
        for (int32_t x = 0; x < pixels; ++x) StorePixel(Grey(row[2 * x]), x, y);
      } else {
        int32_t perByte = 8 / bitDepth_;
        uint32_t mask = (1u << bitDepth_) - 1;
        for (int32_t x = 0; x < pixels; ++x) {
          // The leftmost pixel is in the high bits. At depth 2, x = 1 gives a shift of 8 - 2 * 2 =
          // 4; at depth 8 the shift is 0.
          int32_t shift = 8 - bitDepth_ * (x % perByte + 1);
          uint32_t v = (row[x / perByte] >> shift) & mask;
          StorePixel(colourType_ == 3 ? palette_[v] : Grey(ScaleGrey(v, bitDepth_)), x, y);
        }
      }
      break;
    case 2:
      for (int32_t x = 0; x < pixels; ++x, row += 3 * step) {
        StorePixel(0xFF000000u | uint32_t(row[0]) << 16 | uint32_t(row[step]) << 8 |
                       row[2 * step],
                   x, y);
      }
      break;
    case 4:
      for (int32_t x = 0; x < pixels; ++x, row += 2 * step) {
        StorePixel(uint32_t(row[step]) << 24 | row[0] * 0x010101u, x, y);
      }
      break;
    case 6:
      for (int32_t x = 0; x < pixels; ++x, row += 4 * step) {
        StorePixel(uint32_t(row[3 * step]) << 24 | uint32_t(row[0]) << 16 |
                       uint32_t(row[step]) << 8 | row[2 * step],
                   x, y);
      }
      break;
    default: break;
  }
}

bool PngDecoder::Decode() {
  if (!headerOk_) return false;
  const int32_t firstPass = interlaced_ ? 1 : 0;
  const int32_t lastPass = interlaced_ ? 7 : 0;
  uint64_t total = 0;
  for (pass_ = firstPass; pass_ <= lastPass; ++pass_) total += PassGeometry();
  // Rows the image data does not reach decode as zero bytes.
  uint8_t* buffer = static_cast<uint8_t*>(MemAlloc(static_cast<size_t>(total)));
  if (buffer == nullptr) return false;
  std::memset(buffer, 0, static_cast<size_t>(total));

  z_stream zs;
  // The null allocator hooks make zlib use its default ones; they must be set before inflateInit.
  std::memset(&zs, 0, sizeof zs);
  bool inflating = false;
  bool ok = true;
  uint32_t type = 0;
  for (int64_t length; ok && (length = ReadChunk(&type)) >= 0;) {
    const uint8_t* chunk = data_ + position_;
    const uint32_t n = static_cast<uint32_t>(length);
    if (type == kIdat) {
      if (!inflating) {
        if (inflateInit(&zs) != Z_OK) {
          ok = false;
          break;
        }
        inflating = true;
      }
      zs.next_in = const_cast<Bytef*>(chunk);
      zs.avail_in = n;
      // One zlib stream runs through all the IDAT chunks, so output continues where the previous
      // chunk stopped.
      zs.next_out = buffer + zs.total_out;
      zs.avail_out = static_cast<uInt>(total - zs.total_out);
      int rc = inflate(&zs, Z_SYNC_FLUSH);
      // An empty IDAT makes no progress; zlib reports that as Z_BUF_ERROR.
      if (rc != Z_OK && rc != Z_STREAM_END && !(rc == Z_BUF_ERROR && n == 0)) ok = false;
    } else if (type == kPlte) {
      if (n % 3 != 0 || n > 768) {
        ok = false;
      } else {
        for (uint32_t i = 0; i < 256; ++i) {
          // Entries beyond the chunk become 0 and draw as transparent.
          palette_[i] = i < n / 3 ? 0xFF000000u | uint32_t(chunk[3 * i]) << 16 |
                                        uint32_t(chunk[3 * i + 1]) << 8 | chunk[3 * i + 2]
                                  : 0;
        }
        hasPalette_ = true;
      }
    } else if (type == kTrns) {
      ok = HandleTransparency(chunk, n);
    } else if (type == kGama) {
      if (n != 4) {
        ok = false;
      } else {
        BuildGammaTable(ReadBe32(chunk));
      }
    }
    // Steps over the data and its CRC, also for chunk types not handled here.
    position_ += n + 4;
  }

  if (ok && !inflating) ok = false;  // no image data: nothing to show
  if (ok && colourType_ == 3 && !hasPalette_) ok = false;
  if (ok && target_->IsEmpty()) {
    if (!target_->Init(kBitmapDepth32, width_, height_, nullptr, false)) {
      ok = false;
    } else {
      target_->hasAlpha = hasAlpha_;
      target_->Lock();
      uint8_t* row = buffer;
      for (pass_ = firstPass; pass_ <= lastPass; ++pass_) {
        // Computed again because the sizing loop left the fields describing the last pass.
        // Skipping an empty pass leaves row in place, as it has no bytes in the buffer.
        if (PassGeometry() == 0) continue;
        // Each pass is filtered as an image of its own, so its first row has none above it.
        const uint8_t* prev = nullptr;
        for (int32_t r = 0; r < passRows_; ++r) {
          Unfilter(row[0], row + 1, prev, passRowBytes_ - 1, bytesPerPixel_);
          StoreRow(row + 1, r);
          // This row is restored by now, which the next row's filter depends on.
          prev = row + 1;
          row += passRowBytes_;
        }
      }
      target_->Unlock();
    }
  }
  // Reached after errors as well, so the inflate state is released on those paths too.
  if (inflating) inflateEnd(&zs);
  MemFree(buffer);
  return ok;
}

}  // namespace vxm
