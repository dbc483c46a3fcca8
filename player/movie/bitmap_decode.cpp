// Decoding of bitmap characters on first use: JPEG with the movie's shared
// tables or its own, lossless rows with an optional colour table, PNG and
// GIF data, and the alpha plane of JPEG images that carry one.
#include <zlib.h>

#include <cstring>

#include "player/movie/character.h"
#include "player/movie/movie.h"
#include "player/movie/movie_reader.h"
#include "player/player_core.h"
#include "player/movie/sprite.h"
#include "player/movie/tag_codes.h"
#include "render/image/byte_reader.h"
#include "render/image/gif_decoder.h"
#include "render/image/jpeg_decoder.h"
#include "render/image/png_decoder.h"
#include "render/pixels/bitmap_surface.h"

namespace vxm {

namespace {

// Inflates one zlib stream in pieces into caller buffers.
class Inflater {
 public:
  // Zeroing the stream first makes zlib use its default allocators and start from clean state. A
  // length of zero or less becomes empty input. open_ is kept apart from ok_ because ok_ turns
  // false at the end of the stream, while inflateEnd is still owed whenever inflateInit succeeded.
  Inflater(const uint8_t* data, int32_t length) {
    std::memset(&stream_, 0, sizeof(stream_));
    stream_.next_in = const_cast<Bytef*>(data);
    stream_.avail_in = length > 0 ? static_cast<uInt>(length) : 0;
    ok_ = inflateInit(&stream_) == Z_OK;
    open_ = ok_;
  }
  ~Inflater() {
    if (open_) inflateEnd(&stream_);
  }
  // A copy would share zlib's internal state, and both destructors would release it.
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  // Fills up to n bytes; returns how many were made (fewer at the end of the
  // stream or on an error, after which nothing more comes).
  uint32_t Read(uint8_t* out, uint32_t n) {
    if (!ok_ || n == 0) return 0;
    stream_.next_out = out;
    stream_.avail_out = n;
    // The stream keeps its place between calls, so a caller can read a colour table and then the
    // pixels from one Inflater. When the input runs out zlib returns Z_BUF_ERROR, which is not
    // Z_OK, so cut data ends the loop instead of spinning.
    while (stream_.avail_out > 0) {
      int r = inflate(&stream_, Z_NO_FLUSH);
      if (r == Z_STREAM_END) {
        ok_ = false;
        break;
      }
      if (r != Z_OK) {
        ok_ = false;
        break;
      }
    }
    return n - stream_.avail_out;
  }

 private:
  z_stream stream_;
  bool ok_ = false;
  bool open_ = false;
};

// The length is compared first, so memcmp never reads beyond short data.
bool StartsWith(const uint8_t* data, int32_t length, const char* text, int32_t n) {
  return length >= n && std::memcmp(data, text, static_cast<size_t>(n)) == 0;
}

bool SideAllowed(int32_t side) { return side > 0 && side <= Movie::kMaxBitmapSide; }

// Lossless rows (codes 20 and 36) into an empty surface.
void DecodeLossless(MovieReader* r, BitmapSurface* surface, bool withAlpha) {
  uint8_t format = r->ReadU8();
  int32_t width = r->ReadU16Checked();
  int32_t height = r->ReadU16Checked();
  uint32_t tableSize = 0;
  // The byte holds the entry count less one: 0 means 1 entry and 255 means 256, which is exactly
  // what the table buffer below can hold.
  if (format == 3) tableSize = uint32_t{r->ReadU8()} + 1;
  if (r->error() || (format != 3 && format != 4 && format != 5)) return;
  if (!SideAllowed(width) || !SideAllowed(height)) return;
  uint32_t depth = format == 3 ? kBitmapDepth8 : format == 4 ? kBitmapDepth555 : kBitmapDepth32;
  const uint8_t* data = r->Current();
  int32_t length = r->tagEnd() - r->position();
  if (data == nullptr || length <= 0) return;
  Inflater inflater(data, length);

  BitmapPalette palette;
  std::memset(&palette, 0, sizeof(palette));
  palette.count = tableSize;
  if (format == 3) {
    uint32_t entryBytes = withAlpha ? 4 : 3;
    // Zeroed so that entries a short stream does not reach come out as black: opaque without
    // alpha, fully transparent with it.
    uint8_t table[256 * 4] = {};
    inflater.Read(table, tableSize * entryBytes);
    for (uint32_t i = 0; i < tableSize; ++i) {
      const uint8_t* e = table + i * entryBytes;
      uint32_t alpha = withAlpha ? e[3] : 255u;
      // Entries are stored red, green, blue and packed as ARGB: bytes 10 20 30 (hex) without alpha
      // give 0xFF102030.
      palette.entries[i] = alpha << 24 | uint32_t{e[0]} << 16 | uint32_t{e[1]} << 8 | e[2];
    }
  }
  if (!surface->Init(depth, width, height, format == 3 ? &palette : nullptr, false)) {
    surface->Free();
    surface->Clear();
    return;
  }
  if (withAlpha) surface->hasAlpha = 1;
  // Rows the stream does not cover read as zeros, never as old heap bytes.
  uint32_t byteCount = static_cast<uint32_t>(surface->rowBytes) * static_cast<uint32_t>(height);
  surface->Lock();
  std::memset(surface->bits, 0, byteCount);
  inflater.Read(surface->bits, byteCount);
  // Runs over the whole buffer once the fill is complete; the rows left at zero are the same in
  // either byte order.
  BitmapSurface::SwapPixelBytes(surface->bits, byteCount, depth);
  surface->Unlock();
}

// The alpha plane of a JpegBitmapDef3 over the decoded 32-bit pixels.
void ApplyAlphaPlane(const uint8_t* data, int32_t length, BitmapSurface* surface) {
  // The plane is a zlib stream of its own with one byte per pixel, row after row. It is read
  // through a small stack buffer, so no second full-size allocation is needed.
  Inflater inflater(data, length);
  surface->Lock();
  uint8_t piece[2048];
  // Widened to 64 bits before multiplying, so the pixel count cannot overflow.
  int64_t total = int64_t{surface->width} * surface->height;
  int64_t done = 0;
  while (done < total) {
    uint32_t want = total - done < 2048 ? static_cast<uint32_t>(total - done) : 2048u;
    uint32_t got = inflater.Read(piece, want);
    for (uint32_t i = 0; i < got; ++i, ++done) {
      // Turns the running pixel index into a place: with width 100, index 250 is row 2, column 50.
      // Going through Row() keeps this right when rows are padded.
      int32_t y = static_cast<int32_t>(done / surface->width);
      int32_t x = static_cast<int32_t>(done % surface->width);
      auto* pixel = reinterpret_cast<uint32_t*>(surface->Row(y)) + x;
      uint32_t a = piece[i];
      uint32_t c = *pixel;
      uint32_t red = (c >> 16) & 0xFF, green = (c >> 8) & 0xFF, blue = c & 0xFF;
      // Each colour part is capped at the alpha, since a premultiplied pixel may not hold a part
      // greater than its alpha. 0xFF804020 with alpha 0x30 becomes 0x30303020.
      red = red < a ? red : a;
      green = green < a ? green : a;
      blue = blue < a ? blue : a;
      *pixel = a << 24 | red << 16 | green << 8 | blue;
    }
    // A short read means the stream has ended; the remaining pixels keep the values the JPEG
    // decoder gave them.
    if (got < want) break;
  }
  surface->hasAlpha = 1;
  surface->Unlock();
}

}  // namespace

// The first tables win; later calls return false and change nothing. On success the movie owns the
// decoder until FreeJpegTables. The byte reader lives only for this call, so DecodeBitmap must
// give the decoder a new stream before each use.
bool Movie::TakeJpegTables(const uint8_t* data, int32_t length) {
  if (jpegTables != nullptr || data == nullptr || length <= 0) return false;
  auto* decoder = new JpegDecoder();
  if (decoder == nullptr) return false;
  MemoryByteReader bytes(data, static_cast<uint32_t>(length));
  if (!decoder->Begin(bytes.Reader())) {
    delete decoder;
    return false;
  }
  jpegTables = decoder;
  return true;
}

// The null lets TakeJpegTables accept new tables and makes DecodeBitmap leave pictures that need
// shared tables undecoded.
void Movie::FreeJpegTables() {
  delete jpegTables;
  jpegTables = nullptr;
}

// A non-null result does not promise a picture: the surface is returned even when decoding failed,
// so callers must check for pixels. A failed bitmap is tried again at the next call.
BitmapSurface* Movie::FindBitmap(uint16_t id) {
  Character* c = FindCharacter(id);
  if (c == nullptr || c->kind != kCharBitmap || c->bitmap == nullptr) return nullptr;
  DecodeBitmap(c);
  return c->bitmap;
}

// The format is chosen by the leading bytes, not by the tag code. PNG and GIF get one attempt, and
// their sides are checked between header and pixels so an oversized picture is refused before it
// is decoded. Anything else is tried as JPEG.
bool Movie::DecodeImageData(const uint8_t* data, int32_t length, BitmapSurface* surface) {
  if (data == nullptr || length <= 0) return false;
  auto size = static_cast<uint32_t>(length);
  if (StartsWith(data, length, "\x89PNG\r\n\x1a\n", 8)) {
    PngDecoder png(data, size, surface);
    return png.ReadHeader() && SideAllowed(png.Width()) && SideAllowed(png.Height()) && png.Decode();
  }
  if (StartsWith(data, length, "GIF87a", 6) || StartsWith(data, length, "GIF89a", 6)) {
    GifDecoder gif(data, size, surface);
    return gif.ReadHeader() && SideAllowed(gif.Width()) && SideAllowed(gif.Height()) && gif.Decode();
  }
  // JPEG with its own tables: one retry after purging unused bitmaps.
  for (int attempt = 0; attempt < 2; ++attempt) {
    JpegDecoder jpeg;
    MemoryByteReader bytes(data, size);
    bool ok = jpeg.Begin(bytes.Reader());
    if (ok) {
      jpeg.SetMaxSide(kMaxBitmapSide);
      ok = jpeg.Decode(surface);
    }
    jpeg.Destroy();
    if (ok) return true;
    // Reset before the second attempt, so it starts from an empty surface and not from a partly
    // filled one.
    surface->Free();
    surface->Clear();
    if (attempt == 0) PurgeBitmaps();
  }
  return false;
}

void Movie::DecodeBitmap(Character* c) {
  if (c == nullptr || c->kind != kCharBitmap || c->bitmap == nullptr || c->definition == nullptr) return;
  // An imported bitmap lies in the buffer of the movie that defined it.
  if (c->movie != nullptr && static_cast<Movie*>(c->movie) != this) {
    c->movie->Movie::DecodeBitmap(c);
    return;
  }
  BitmapSurface* surface = c->bitmap;
  if (surface->HasPixels()) return;
  surface->Free();
  surface->Clear();
  // The definition points at the tag's first header byte; its end is the
  // end of the loaded data.
  int32_t offset = static_cast<int32_t>(c->definition - buffer);
  if (buffer == nullptr || offset < 0 || offset >= bytesLoaded) return;
  MovieReader r;
  // Opened without an end limit because the tag's end is known only after its header is read;
  // SetEndLimit then keeps later reads out of the next tag.
  r.SetBuffer(buffer, bytesLoaded, offset, version, MovieReader::kNoEndLimit);
  int code = r.ReadTagHeader(bytesLoaded);
  if (code == MovieReader::kOverrun) {
    if (auto* self = static_cast<Sprite*>(this); self->player != nullptr) self->player->FlagCorruptMovie();
    return;
  }
  if (code < 0) return;
  r.SetEndLimit(r.tagEnd());
  r.ReadU16Checked();  // the id
  if (r.error()) return;
  switch (code) {
    case kTagJpegBitmapDef: {
      auto* shared = jpegTables;
      const uint8_t* data = r.Current();
      int32_t length = r.tagEnd() - r.position();
      if (shared == nullptr || data == nullptr || length <= 0) return;
      MemoryByteReader bytes(data, static_cast<uint32_t>(length));
      // The shared decoder keeps its tables from one picture to the next; only the input changes.
      shared->SetStream(bytes.Reader());
      shared->SetMaxSide(kMaxBitmapSide);
      if (!shared->Decode(surface)) {
        surface->Free();
        surface->Clear();
      }
      break;
    }
    case kTagLosslessBitmapDef:
    case kTagLosslessBitmapDef2:
      DecodeLossless(&r, surface, code == kTagLosslessBitmapDef2);
      break;
    case kTagJpegBitmapDef2:
    case kTagJpegBitmapDef3: {
      int32_t imageLength = r.tagEnd() - r.position();
      if (code == kTagJpegBitmapDef3) {
        uint32_t alphaOffset = r.ReadU32Checked();
        if (r.error()) return;
        int64_t left = int64_t{r.tagEnd()} - r.position();
        // The offset counts from just after its own field and is cut to what the tag holds: with
        // 500 bytes left, an offset of 600 gives an image of 500 bytes and no alpha data. The
        // comparison is done in 64 bits, so a huge offset does not turn negative.
        imageLength = static_cast<int32_t>(alphaOffset < left ? alphaOffset : left);
      }
      const uint8_t* image = r.Current();
      if (!DecodeImageData(image, imageLength, surface)) return;
      bool isJpeg = !StartsWith(image, imageLength, "\x89PNG\r\n\x1a\n", 8) &&
                    !StartsWith(image, imageLength, "GIF8", 4);
      // The alpha plane is applied to JPEG pictures only, and needs 32-bit pixels because
      // ApplyAlphaPlane writes whole 32-bit words.
      if (code == kTagJpegBitmapDef3 && isJpeg && surface->depthCode == kBitmapDepth32) {
        r.Skip(imageLength);
        const uint8_t* alpha = r.Current();
        int32_t alphaLength = r.tagEnd() - r.position();
        if (alpha != nullptr && alphaLength > 0) ApplyAlphaPlane(alpha, alphaLength, surface);
      }
      break;
    }
    default: break;
  }
}

}  // namespace vxm
