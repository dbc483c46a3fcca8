// Test-side encoders that make PNG, GIF and JPEG files with every knob the
// decoder tests need (filters, IDAT splits, sub-block sizes, LZW clear
// policies, tables-only JPEG streams). Header-only so that benchmarks and
// seed generators can use them too.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace imgtest {

using Bytes = std::vector<uint8_t>;

inline void PutBe32(Bytes& out, uint32_t v) {
  out.push_back(uint8_t(v >> 24));
  out.push_back(uint8_t(v >> 16));
  out.push_back(uint8_t(v >> 8));
  out.push_back(uint8_t(v));
}

// ---------------------------------------------------------------- PNG

struct PngSpec {
  int32_t width = 1;
  int32_t height = 1;
  int32_t colourType = 6;
  int32_t bitDepth = 8;
  bool interlaced = false;
  // width * height * samples-per-pixel values, each below 2^bitDepth.
  std::vector<uint16_t> samples;
  Bytes plte;
  Bytes trns;
  // Kept apart from trns so that an empty tRNS chunk can be written.
  bool hasTrns = false;
  int64_t gama = -1;                 // -1: no gAMA chunk
  std::vector<size_t> idatSplits;    // offsets into the zlib stream
  bool writeIend = true;
  int filterMode = -1;               // -1: cycle 0..4 by row; else that filter
  int zlibLevel = 6;
};

inline int PngSamplesPerPixel(int type) {
  return type == 2 ? 3 : type == 4 ? 2 : type == 6 ? 4 : 1;
}

inline void PngChunk(Bytes& out, const char* type, const Bytes& data) {
  PutBe32(out, static_cast<uint32_t>(data.size()));
  // The CRC covers the type and the data but not the length, so it starts after the length field.
  size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  uint32_t crc = static_cast<uint32_t>(
      crc32(0, out.data() + start, static_cast<uInt>(out.size() - start)));
  PutBe32(out, crc);
}

inline uint8_t PngPaeth(int a, int b, int c) {
  // Computed in int because p can leave the byte range: a = 0, b = 0, c = 9 gives p = -9. Ties
  // have to go to a, then b, then c, the order a decoder uses.
  int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return uint8_t(a);
  return pb <= pc ? uint8_t(b) : uint8_t(c);
}

// Packs and filters the pass rows of the image (the bytes that are deflated).
inline Bytes PngRawStream(const PngSpec& s) {
  // Element 0 is the plain image; 1 to 7 are the steps and starts of the Adam7 passes.
  static const int xs[8] = {1, 8, 8, 4, 4, 2, 2, 1}, ys[8] = {1, 8, 8, 8, 4, 4, 2, 2};
  static const int x0[8] = {0, 0, 4, 0, 2, 0, 1, 0}, y0[8] = {0, 0, 0, 4, 0, 2, 0, 1};
  const int spp = PngSamplesPerPixel(s.colourType);
  // Distance in bytes to the left neighbour that the filters use: 16-bit RGB gives 6, while 1-bit
  // grey gives 0 and is raised to 1.
  const int bpp = std::max(1, spp * s.bitDepth / 8);
  Bytes out;
  int rowIndex = 0;
  for (int p = s.interlaced ? 1 : 0; p <= (s.interlaced ? 7 : 0); ++p) {
    // Rounds up: at width 5, pass 2, which starts at column 4, gets (5 - 4 + 7) / 8 = 1 pixel. At
    // width 4 it gets 0, and an empty pass writes nothing, not even filter bytes.
    int pw = (s.width - x0[p] + xs[p] - 1) / xs[p];
    int ph = (s.height - y0[p] + ys[p] - 1) / ys[p];
    if (pw <= 0 || ph <= 0) continue;
    size_t rowBytes = (size_t(pw) * spp * s.bitDepth + 7) / 8;
    // Starts afresh in each pass, since the first row of a pass has no row above it.
    Bytes prev(rowBytes, 0);
    for (int r = 0; r < ph; ++r) {
      Bytes raw(rowBytes, 0);
      int y = y0[p] + r * ys[p];
      size_t bit = 0;
      for (int c = 0; c < pw; ++c) {
        int x = x0[p] + c * xs[p];
        for (int k = 0; k < spp; ++k) {
          uint32_t v = s.samples[(size_t(y) * s.width + x) * spp + k];
          if (s.bitDepth == 16) {
            raw[bit / 8] = uint8_t(v >> 8);
            raw[bit / 8 + 1] = uint8_t(v);
          } else if (s.bitDepth == 8) {
            raw[bit / 8] = uint8_t(v);
          } else {
            // The first sample takes the high bits: at depth 2 the second sample, with bit = 2,
            // shifts left by 8 - 2 - 2 = 4.
            raw[bit / 8] |= uint8_t(v << (8 - s.bitDepth - bit % 8));
          }
          bit += s.bitDepth;
        }
      }
      int f = s.filterMode >= 0 ? s.filterMode : rowIndex % 5;
      ++rowIndex;
      out.push_back(uint8_t(f));
      for (size_t i = 0; i < rowBytes; ++i) {
        int a = i >= size_t(bpp) ? raw[i - bpp] : 0;
        int b = r > 0 ? prev[i] : 0;
        int c = (r > 0 && i >= size_t(bpp)) ? prev[i - bpp] : 0;
        int pred = f == 1 ? a : f == 2 ? b : f == 3 ? (a + b) / 2 : f == 4 ? PngPaeth(a, b, c) : 0;
        // Wraps modulo 256, as the decoder's addition does: raw 3 with prediction 5 is stored as
        // 254.
        out.push_back(uint8_t(raw[i] - pred));
      }
      // Keeps the unfiltered bytes, because the decoder predicts from rows it has already
      // restored.
      prev = raw;
    }
  }
  return out;
}

inline Bytes Deflate(const Bytes& raw, int level) {
  // An upper bound for the compressed size; compress2 then sets size to the length really used,
  // and the buffer is cut to it.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  Bytes out(size);
  compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), level);
  out.resize(size);
  return out;
}

inline Bytes WritePng(const PngSpec& s) {
  Bytes out = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  Bytes ihdr;
  PutBe32(ihdr, static_cast<uint32_t>(s.width));
  PutBe32(ihdr, static_cast<uint32_t>(s.height));
  ihdr.push_back(uint8_t(s.bitDepth));
  ihdr.push_back(uint8_t(s.colourType));
  ihdr.push_back(0);
  ihdr.push_back(0);
  ihdr.push_back(s.interlaced ? 1 : 0);
  PngChunk(out, "IHDR", ihdr);
  // gAMA goes before PLTE, and tRNS after PLTE and before IDAT, the order PNG asks for.
  if (s.gama >= 0) {
    Bytes g;
    PutBe32(g, static_cast<uint32_t>(s.gama));
    PngChunk(out, "gAMA", g);
  }
  if (!s.plte.empty()) PngChunk(out, "PLTE", s.plte);
  if (s.hasTrns) PngChunk(out, "tRNS", s.trns);
  Bytes z = Deflate(PngRawStream(s), s.zlibLevel);
  size_t start = 0;
  for (size_t split : s.idatSplits) {
    // Offsets that go backwards or past the end are skipped; one equal to start writes an empty
    // IDAT. What remains of the stream goes into the last chunk below, so no byte is lost.
    if (split < start || split > z.size()) continue;
    PngChunk(out, "IDAT", Bytes(z.begin() + start, z.begin() + split));
    start = split;
  }
  PngChunk(out, "IDAT", Bytes(z.begin() + start, z.end()));
  if (s.writeIend) PngChunk(out, "IEND", {});
  return out;
}

// ---------------------------------------------------------------- GIF

struct GifSpec {
  uint16_t screenWidth = 1, screenHeight = 1;
  Bytes globalTable;           // RGB triples; its size class is taken from the length
  uint8_t backgroundIndex = 0;
  int transparentIndex = -1;   // written in a graphic control extension
  bool commentExtension = false;
  uint16_t left = 0, top = 0, width = 1, height = 1;
  Bytes localTable;
  bool interlaced = false;
  // Indices have to be below 1 << minCodeSize, or they collide with the clear and end codes.
  int minCodeSize = 8;
  Bytes indices;               // width * height, in row order
  // From 1 to 255: the length is written as one byte, and 0 would keep the loop in GifLzw from
  // advancing.
  int blockSize = 255;         // bytes per data sub-block
  bool clearFirst = true;
  bool clearWhenFull = true;   // else: keep emitting codes into a full table
  bool secondFrame = false;
  bool trailer = true;
};

// Flag bits 0-2 of a table of n entries (rounded up to a power of two).
inline int GifTableBits(size_t entries) {
  // For 5 entries, 2 and 4 are too few and 8 fits, so the result is 2. It stops at 7, a table of
  // 256.
  int bits = 0;
  while ((size_t(2) << bits) < entries && bits < 7) ++bits;
  return bits;
}

inline void PutLe16(Bytes& out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}

inline void PutGifTable(Bytes& out, const Bytes& table) {
  int bits = GifTableBits(table.size() / 3);
  Bytes padded = table;
  // Zero entries fill the table up to the size that the flag bits announce: 5 colours become 8,
  // which is 24 bytes.
  padded.resize(size_t(3) * (2u << bits), 0);
  out.insert(out.end(), padded.begin(), padded.end());
}

// LZW-compresses indices into data sub-blocks, terminator included.
inline Bytes GifLzw(const GifSpec& s, const Bytes& indices) {
  // For minCodeSize 2 the colours are 0 to 3, clear is 4, end is 5 and the first string code is 6.
  const int clear = 1 << s.minCodeSize, end = clear + 1;
  Bytes packed;
  uint32_t acc = 0;
  int accBits = 0;
  int codeSize = s.minCodeSize + 1;
  // Codes are packed low bits first. At most 7 bits wait in acc when a code of up to 12 bits
  // arrives, so 32 bits are enough.
  auto emit = [&](int code) {
    acc |= uint32_t(code) << accBits;
    accBits += codeSize;
    while (accBits >= 8) {
      packed.push_back(uint8_t(acc));
      acc >>= 8;
      accBits -= 8;
    }
  };
  // Indexed by string code * 256 + next index; holds the code of the longer string, or -1 when
  // there is none yet.
  std::vector<int16_t> dict(size_t(4096) * 256, -1);
  int next = clear + 2;
  bool afterClear = true;  // the decoder adds no entry for the next code
  auto reset = [&]() {
    std::fill(dict.begin(), dict.end(), int16_t(-1));
    next = clear + 2;
  };
  if (s.clearFirst) emit(clear);
  int decoderNext = clear + 2;  // entries the decoder will have after the code just read
  auto emitCode = [&](int code) {
    emit(code);
    if (!afterClear && decoderNext < 4096) ++decoderNext;
    afterClear = false;
    // The width follows the decoder's table, not this one, because the decoder learns an entry one
    // code later. With minCodeSize 2, decoderNext stays 6 after the first code, is 7 after the
    // second and 8 after the third, so the fourth code has 4 bits.
    if (decoderNext == (1 << codeSize) && codeSize < 12) ++codeSize;
  };
  if (!indices.empty()) {
    int w = indices[0];
    for (size_t i = 1; i < indices.size(); ++i) {
      int k = indices[i];
      int found = dict[size_t(w) * 256 + k];
      if (found >= 0) {
        w = found;
        continue;
      }
      emitCode(w);
      if (next < 4096) {
        dict[size_t(w) * 256 + k] = int16_t(next++);
      }
      if (s.clearWhenFull && next >= 4095) {
        // The clear code still goes out at the old width; only then may the width and the tables
        // be reset. The string w has just been written and k starts the next one, so nothing is
        // lost.
        emit(clear);
        codeSize = s.minCodeSize + 1;
        reset();
        decoderNext = clear + 2;
        afterClear = true;
      }
      w = k;
    }
    emitCode(w);
  }
  emit(end);
  // Leftover bits go out as a last byte with zeros above them.
  if (accBits > 0) packed.push_back(uint8_t(acc));
  Bytes out;
  for (size_t i = 0; i < packed.size(); i += size_t(s.blockSize)) {
    size_t n = std::min(packed.size() - i, size_t(s.blockSize));
    out.push_back(uint8_t(n));
    out.insert(out.end(), packed.begin() + i, packed.begin() + i + n);
  }
  out.push_back(0);
  return out;
}

// Rows of an image in the order an interlaced file stores them.
inline Bytes GifInterlace(const Bytes& indices, int width, int height) {
  Bytes out;
  // An image of height 5 is stored as rows 0, 4, 2, 1, 3.
  static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
  for (int p = 0; p < 4; ++p) {
    for (int y = start[p]; y < height; y += step[p]) {
      out.insert(out.end(), indices.begin() + size_t(y) * width,
                 indices.begin() + size_t(y + 1) * width);
    }
  }
  return out;
}

inline Bytes WriteGif(const GifSpec& s) {
  Bytes out = {'G', 'I', 'F', '8', '9', 'a'};
  PutLe16(out, s.screenWidth);
  PutLe16(out, s.screenHeight);
  uint8_t flags = 0x70;
  if (!s.globalTable.empty()) flags |= uint8_t(0x80 | GifTableBits(s.globalTable.size() / 3));
  out.push_back(flags);
  out.push_back(s.backgroundIndex);
  out.push_back(0);
  if (!s.globalTable.empty()) PutGifTable(out, s.globalTable);
  if (s.commentExtension) {
    const char text[] = "made by the tests";
    out.insert(out.end(), {0x21, 0xFE, uint8_t(sizeof text - 1)});
    out.insert(out.end(), text, text + sizeof text - 1);
    out.push_back(0);
  }
  if (s.transparentIndex >= 0) {
    // Written once, before the first image, so a second frame carries no transparency.
    out.insert(out.end(), {0x21, 0xF9, 4, 1, 0, 0, uint8_t(s.transparentIndex), 0});
  }
  for (int frame = 0; frame < (s.secondFrame ? 2 : 1); ++frame) {
    out.push_back(0x2C);
    PutLe16(out, s.left);
    PutLe16(out, s.top);
    PutLe16(out, s.width);
    PutLe16(out, s.height);
    uint8_t imageFlags = s.interlaced ? 0x40 : 0;
    if (!s.localTable.empty()) imageFlags |= uint8_t(0x80 | GifTableBits(s.localTable.size() / 3));
    out.push_back(imageFlags);
    if (!s.localTable.empty()) PutGifTable(out, s.localTable);
    out.push_back(uint8_t(s.minCodeSize));
    Bytes rows = s.interlaced ? GifInterlace(s.indices, s.width, s.height) : s.indices;
    Bytes lzw = GifLzw(s, rows);
    out.insert(out.end(), lzw.begin(), lzw.end());
  }
  if (s.trailer) out.push_back(0x3B);
  return out;
}

// ---------------------------------------------------------------- JPEG

struct JpegSpec {
  int width = 8, height = 8;
  J_COLOR_SPACE inputSpace = JCS_RGB;  // JCS_GRAYSCALE, JCS_RGB or JCS_CMYK
  Bytes pixels;                        // width * height * components
  int quality = 90;
  bool progressive = false;
  bool abbreviated = false;            // image without its tables
};

inline int JpegComponents(J_COLOR_SPACE space) {
  return space == JCS_GRAYSCALE ? 1 : space == JCS_CMYK ? 4 : 3;
}

inline void JpegSetUp(jpeg_compress_struct& c, const JpegSpec& s) {
  c.image_width = JDIMENSION(s.width);
  c.image_height = JDIMENSION(s.height);
  c.input_components = JpegComponents(s.inputSpace);
  c.in_color_space = s.inputSpace;
  // Needs the input colour space set first, and it resets the tables and the scan layout, so
  // quality and progression are set after it.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, s.quality, TRUE);
  if (s.progressive) jpeg_simple_progression(&c);
}

inline Bytes WriteJpeg(const JpegSpec& s) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  // A null buffer makes libjpeg allocate one; jpeg_destroy_compress does not free it, hence the
  // separate free.
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &mem, &size);
  JpegSetUp(c, s);
  if (s.abbreviated) jpeg_suppress_tables(&c, TRUE);
  // FALSE keeps the tables marked as already sent; TRUE would mark them unsent and write them
  // after all.
  jpeg_start_compress(&c, s.abbreviated ? FALSE : TRUE);
  const int stride = s.width * c.input_components;
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(s.pixels.data() + size_t(c.next_scanline) * stride);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  // The copy waits for jpeg_finish_compress, which sets the final mem and size; the buffer may
  // have moved while it grew.
  Bytes out(mem, mem + size);
  jpeg_destroy_compress(&c);
  std::free(mem);
  return out;
}

// The tables that WriteJpeg with the same settings uses, as a tables-only stream.
inline Bytes WriteJpegTables(const JpegSpec& s) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &mem, &size);
  JpegSetUp(c, s);
  jpeg_write_tables(&c);
  // jpeg_write_tables finishes the destination itself, so mem and size are ready without
  // jpeg_finish_compress.
  Bytes out(mem, mem + size);
  jpeg_destroy_compress(&c);
  std::free(mem);
  return out;
}

}  // namespace imgtest
