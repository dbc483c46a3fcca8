// Movies generated around loaded media: an image becomes a one-frame movie
// whose only object is a rectangle filled with the bitmap, an MP3 file a
// movie that defines it as an event sound. The movie is pushed into the
// sprite like any loaded movie.
#include <cstring>

#include "core/memory/mem_alloc.h"
#include "media/codec/mpeg_audio_header.h"
#include "media/codec/content_sniffing.h"
#include "player/movie/movie.h"
#include "player/movie/movie_writer.h"
#include "player/movie/sprite.h"
#include "player/movie/tag_codes.h"
#include "render/image/byte_reader.h"
#include "render/image/gif_decoder.h"
#include "render/image/jpeg_decoder.h"
#include "render/image/png_decoder.h"
#include "render/pixels/bitmap_surface.h"

namespace vxm {

namespace {

// Keeps the version between 6 and 8: 5 gives 6, 7 stays 7 and 10 gives 8.
int GeneratedVersion(int receiving) { return receiving >= 8 ? 8 : receiving == 7 ? 7 : 6; }

// Width and height of the image in pixels; false when its header cannot be read.
bool ReadImageSize(const uint8_t* data, size_t length, int type, int32_t* width, int32_t* height) {
  // The decoders take a 32-bit size, so a longer input is refused instead of being cut by the
  // cast.
  if (length > UINT32_MAX) return false;
  const auto size = static_cast<uint32_t>(length);
  if (type == 1) {
    JpegDecoder jpeg;
    MemoryByteReader bytes(data, size);
    if (!jpeg.Begin(bytes.Reader())) return false;
    *width = jpeg.ImageWidth();
    *height = jpeg.ImageHeight();
  } else {
    // The PNG and GIF decoders want a surface to be constructed, but only their headers are read
    // here.
    BitmapSurface unused;
    if (type == 2) {
      PngDecoder png(data, size, &unused);
      if (!png.ReadHeader()) return false;
      *width = png.Width();
      *height = png.Height();
    } else {
      GifDecoder gif(data, size, &unused);
      if (!gif.ReadHeader()) return false;
      *width = gif.Width();
      *height = gif.Height();
    }
  }
  // An empty side fails, while one that is too long is cut to the limit before it is scaled to
  // movie units.
  if (*width <= 0 || *height <= 0) return false;
  if (*width > Movie::kMaxBitmapSide) *width = Movie::kMaxBitmapSide;
  if (*height > Movie::kMaxBitmapSide) *height = Movie::kMaxBitmapSide;
  return true;
}

void PutFileHeader(MovieWriter& w, int version) {
  const uint8_t signature[3] = {'M', 'X', 'V'};
  w.PutBytes(signature, 3);
  w.PutByte(static_cast<uint8_t>(version));
  w.PutU32(0);  // the length, written at the end
}

void PutMovieHeader(MovieWriter& w, const SRect& frame) {
  w.PutRect(frame);
  w.PutU16(0x0C00);  // 12 frames per second
  w.PutU16(1);
}

void WriteImageMovie(MovieWriter& w, const uint8_t* data, size_t length, int type, int receiving, int32_t pixelsWide,
                     int32_t pixelsHigh) {
  // Twenty movie units make a pixel, so an image 100 pixels wide gives a width of 2000.
  const int32_t width = pixelsWide * 20;
  const int32_t height = pixelsHigh * 20;
  const SRect frame{0, width, 0, height};
  PutFileHeader(w, GeneratedVersion(receiving));
  PutMovieHeader(w, frame);

  // The bitmap is character 1 and the shape below is character 2; the fills and the placement
  // refer to them by these numbers.
  w.OpenTag(kTagJpegBitmapDef2, true);
  w.PutU16(1);
  if (type == 1) {
    static const uint8_t kEmptyTables[4] = {0xFF, 0xD9, 0xFF, 0xD8};
    w.PutBytes(kEmptyTables, 4);
  }
  w.PutBytes(data, length);
  w.CloseTag();

  w.OpenTag(kTagShapeDef, true);
  w.PutU16(2);
  w.PutRect(frame);
  w.PutByte(2);
  const uint8_t fillType = receiving >= 8 ? 0x43 : 0x41;
  for (uint16_t bitmap : {uint16_t{65535}, uint16_t{1}}) {
    w.PutByte(fillType);
    w.PutU16(bitmap);
    w.PutTwipsScaleMatrix();
  }
  w.PutByte(0);     // no line styles
  w.PutByte(0x20);  // 2 fill-index bits, 0 line-index bits
  // Both coordinates share one field width, so the longer side sets it, with one more bit for the
  // sign. A side of 2000 needs 11 bits and gets 12.
  const int moveBits = MovieWriter::SignificantBits(static_cast<uint32_t>(width > height ? width : height)) + 1;
  w.PutBits(0, 1);
  w.PutBits(0x05, 5);  // move to, fill style 1
  w.PutBits(static_cast<uint32_t>(moveBits), 5);
  w.PutBits(static_cast<uint32_t>(width), moveBits);
  w.PutBits(static_cast<uint32_t>(height), moveBits);
  // Picks the second fill of the list above, the one with bitmap 1, in the two index bits
  // announced before.
  w.PutBits(2, 2);
  // The pen starts at the far corner and goes round. For 2000 by 1000 it visits (2000,1000),
  // (0,1000), (0,0), (2000,0) and the start again, which closes the outline.
  w.PutStraightEdge(-width, false);
  w.PutStraightEdge(-height, true);
  w.PutStraightEdge(width, false);
  w.PutStraightEdge(height, true);
  // Six zero bits end the shape's records; the flush then fills up the last byte.
  w.PutBits(0, 6);
  w.FlushBits();
  w.CloseTag();

  w.OpenTag(kTagPlaceCharacter2, false);
  w.PutByte(0x02);
  // Depth 1, then character 2, the shape.
  w.PutU16(1);
  w.PutU16(2);
  w.CloseTag();
  w.OpenTag(kTagFrameEnd, false);
  w.CloseTag();
}

// The rate code of the sound rate field from a frame's MPEG version and rate index.
uint32_t Mp3RateCode(const MpegAudioFrameInfo& info) {
  static const uint8_t kCodes[3][3] = {{3, 3, 3}, {2, 3, 3}, {1, 2, 3}};
  // Values outside the table get code 3 instead of reading past its ends.
  if (info.version < 0 || info.version > 2 || info.sampleRateIndex < 0 || info.sampleRateIndex > 2) return 3;
  return kCodes[info.version][info.sampleRateIndex];
}

bool WriteSoundMovie(MovieWriter& w, const uint8_t* data, size_t length, int receiving) {
  int64_t first = FindFirstMp3Frame(length, data);
  // When no frame is found the data is tried from its start, and the header check below decides.
  if (first < 0) first = 0;
  const uint8_t* sound = data + first;
  const size_t soundLength = length - static_cast<size_t>(first);
  MpegAudioFrameInfo info{};
  // This first header also supplies the rate and channel fields for the whole sound.
  if (soundLength < 4 || ParseMpegAudioHeader(sound, &info) == 0) return false;
  uint32_t samples = 0;
  // Steps from header to header to add up the samples: two frames of 3336 bits and 1152 samples
  // advance 417 bytes each and give 2304. The walk ends at the first bytes that are no header.
  // Frames under 32 bits end it too, since a size of 0 would never advance.
  for (size_t at = 0; at + 4 <= soundLength;) {
    MpegAudioFrameInfo frame{};
    if (ParseMpegAudioHeader(sound + at, &frame) == 0 || frame.frameBits < 32) break;
    samples += static_cast<uint32_t>(frame.samplesPerFrame);
    at += frame.frameBits / 8;
  }
  PutFileHeader(w, GeneratedVersion(receiving));
  PutMovieHeader(w, SRect{0, 20, 0, 20});
  w.OpenTag(kTagSoundDef, true);
  w.PutU16(1);
  w.PutBits(2, 4);  // MP3
  w.PutBits(Mp3RateCode(info), 2);
  w.PutBits(1, 1);  // 16-bit
  w.PutBits(info.channels == 1 ? 0 : 1, 1);
  w.FlushBits();
  w.PutU32(samples);
  w.PutU16(0);  // seek samples
  w.PutBytes(sound, soundLength);
  w.CloseTag();
  return true;
}

}  // namespace

// Type 0 is MP3, 1 JPEG, 2 PNG and 3 GIF. Nothing is pushed into the sprite unless the whole movie
// was written.
bool Sprite::WrapMediaAsMovie(const uint8_t* data, size_t length, int type) {
  if (data == nullptr || length == 0 || type < 0 || type > 3) return false;
  const int receiving = CachedVersion();
  MovieWriter w;
  if (type == 0) {
    if (!WriteSoundMovie(w, data, length, receiving)) return false;
  } else {
    int32_t width = 0, height = 0;
    if (!ReadImageSize(data, length, type, &width, &height)) return false;
    WriteImageMovie(w, data, length, type, receiving, width, height);
  }
  // The length must fit the 32-bit field of the file header.
  if (w.failed() || w.length() > UINT32_MAX) return false;
  // Offset 4 lies behind the three signature bytes and the version byte, where PutFileHeader left
  // a zero.
  w.PatchU32(4, static_cast<uint32_t>(w.length()));
  PushLoadData(w.data(), w.length());
  return loadError == 0;
}

}  // namespace vxm
