// fuzz-links: vxm_builtins
// Whole movies through the loading buffer (plain or compressed, in chunks)
// and every tag's fixed fields and primitive records through MovieReader;
// then the raw bytes as a stream of primitive records.
#include <cstddef>
#include <cstdint>

#include "core/memory/mem_alloc.h"
#include "player/movie/movie_header.h"
#include "player/movie/movie_reader.h"
#include "player/movie/movie_stream.h"
#include "player/movie/tag_codes.h"

namespace vxm {
namespace {

// The input is read twice: ReadMovie pushes it in chunks into a MovieStream and walks the tags of
// what loaded, and ReadRecords then reads the same bytes again as bare records. WalkTags gives
// TagBody a copy of its reader for each tag, so a body may stop early or read too far and the walk
// still goes on from the tag's own end. TagBody calls WalkTags back for sprites and clip actions,
// passing a depth. Values are thrown away unless they steer later reads.
constexpr int kMaxRecords = 4096;

// Counts in a tag can claim up to 65535 entries, so the style and record loops test this before
// each entry and end once the body is used up or the reader has run past its data.
bool InTag(const MovieReader& r) { return r.position() < r.tagEnd() && !r.pastData(); }

// Bit 0x10 marks a gradient and is tested before 0x40, the bitmap bit, so a type of 0x50 is read
// as a gradient. With neither bit the fill is a plain colour.
void FillStyle(MovieReader& r, bool rgba) {
  SMatrix m;
  int type = r.ReadU8();
  if (type & 0x10) {
    r.ReadMatrix(&m);
    // The low four bits hold the number of stops: 0x53 gives 3.
    int stops = r.ReadU8() & 15;
    for (int i = 0; i < stops; ++i) {
      r.ReadU8();
      r.ReadColorWords(rgba);
    }
    if (type == 0x13) r.ReadU16();
  } else if (type & 0x40) {
    r.ReadU16();
    r.ReadMatrix(&m);
  } else {
    r.ReadColor(rgba);
  }
}

// lineVersion picks the line layout: 0 is a width and a colour, 1 adds one byte of flags, 2 adds
// two bytes.
void StyleGroup(MovieReader& r, bool rgba, int lineVersion) {
  int fills = r.ReadU8();
  // 255 is an escape to a 16-bit count, so 255 followed by 300 means 300 fills.
  if (fills == 255) fills = r.ReadU16();
  for (int i = 0; i < fills && InTag(r); ++i) FillStyle(r, rgba);
  int lines = r.ReadU8();
  if (lines == 255) lines = r.ReadU16();
  for (int i = 0; i < lines && InTag(r); ++i) {
    r.ReadU16();
    if (lineVersion == 0) {
      r.ReadColor(rgba);
      continue;
    }
    int flags = lineVersion == 1 ? r.ReadU8() : r.ReadU16();
    // Join style 2 is a miter, the one join followed by a limit; bit 0x08 puts a whole fill style
    // in place of the line's colour.
    if ((flags & 0x30) == 0x20) r.ReadU16();
    if (flags & 0x08)
      FillStyle(r, rgba);
    else
      r.ReadColor(rgba);
  }
}

void ShapeRecords(MovieReader& r, bool rgba, int lineVersion) {
  r.InitBits();
  int fillBits = static_cast<int>(r.ReadBits(4)), lineBits = static_cast<int>(r.ReadBits(4));
  for (int i = 0; i < kMaxRecords && InTag(r); ++i) {
    if (r.ReadBit()) {
      bool straight = r.ReadBit();
      // Four bits plus 2 give widths from 2 to 17. A curve has four deltas, a general line two,
      // and an axis-aligned line one after its direction bit.
      int n = static_cast<int>(r.ReadBits(4)) + 2;
      int fields = 4;
      if (straight) {
        bool general = r.ReadBit();
        if (!general) r.ReadBit();  // vertical
        fields = general ? 2 : 1;
      }
      for (int f = 0; f < fields; ++f) r.ReadSignedBits(n);
      continue;
    }
    uint32_t flags = r.ReadBits(5);
    // Five clear flags after the clear type bit are the end-of-shape record.
    if (flags == 0) break;
    if (flags & 1) {
      int n = static_cast<int>(r.ReadBits(5));
      r.ReadSignedBits(n);
      r.ReadSignedBits(n);
    }
    if (flags & 2) r.ReadBits(fillBits);
    if (flags & 4) r.ReadBits(fillBits);
    if (flags & 8) r.ReadBits(lineBits);
    if (flags & 16) {
      // Style groups start on a byte boundary, and the two widths after them replace the old ones,
      // since later style indices are sized for the new group.
      r.AlignBits();
      StyleGroup(r, rgba, lineVersion);
      r.InitBits();
      fillBits = static_cast<int>(r.ReadBits(4));
      lineBits = static_cast<int>(r.ReadBits(4));
    }
  }
  r.AlignBits();
}

void WalkTags(MovieReader r, int32_t available, int depth);

void TagBody(MovieReader& r, int code, int depth) {
  SRect rect;
  SMatrix matrix;
  SColorTransform ct;
  SoundInfo info;
  switch (code) {
    case kTagShapeDef: case kTagShapeDef2: case kTagShapeDef3:
    case kTagShapeDef4A: case kTagShapeDef4B: case kTagShapeDef4: {
      bool rgba = code != kTagShapeDef && code != kTagShapeDef2;
      int lineVersion = code == kTagShapeDef4A ? 1 : (code == kTagShapeDef4B || code == kTagShapeDef4) ? 2 : 0;
      r.ReadU16();
      r.ReadRect(&rect);
      if (lineVersion) r.ReadRect(&rect);
      if (code == kTagShapeDef4) r.ReadU8();
      StyleGroup(r, rgba, lineVersion);
      ShapeRecords(r, rgba, lineVersion);
      break;
    }
    case kTagMorphDef: case kTagMorphDef2A: case kTagMorphDef2B: case kTagMorphDef2:
      r.ReadU16();
      for (int i = 0; i < (code == kTagMorphDef ? 2 : 4); ++i) r.ReadRect(&rect);
      if (code == kTagMorphDef2) r.ReadU8();
      r.ReadU32();
      break;
    case kTagPlaceCharacter:
      r.ReadU16();
      r.ReadU16();
      r.ReadMatrix(&matrix);
      // The colour transform may be left out, which shows only by the body ending after the
      // matrix.
      if (r.position() < r.tagEnd()) r.ReadColorTransform(&ct, false);
      break;
    case kTagPlaceCharacter2: case kTagPlaceCharacter3: {
      uint32_t flags = r.ReadU8();
      // The second flag byte lands in bits 8 to 15, so 0x200 and 0x400 are its bits 1 and 2.
      if (code == kTagPlaceCharacter3) flags |= uint32_t{r.ReadU8()} << 8;
      r.ReadU16();
      if (flags & 0x02) r.ReadU16();
      if (flags & 0x04) r.ReadMatrix(&matrix);
      if (flags & 0x08) r.ReadColorTransform(&ct, true);
      if (flags & 0x10) r.ReadU16();
      if (flags & 0x20) MemFree(r.ReadStringCopyChecked());
      if (flags & 0x40) r.ReadU16();
      if (flags & 0x200) r.ReadU8();
      if (flags & 0x400) r.ReadU8();
      if (flags & 0x80) {
        // The leading tag stream of the clip actions, then the event records.
        MovieReader actions = r;
        actions.SetEndLimit(r.tagEnd());
        WalkTags(actions, r.tagEnd(), depth + 1);
      }
      break;
    }
    case kTagButtonDef: case kTagButtonDef2:
      r.ReadU16();
      if (code == kTagButtonDef2) {
        r.ReadU8();
        r.ReadU16();
      }
      // A zero flag byte ends the records; the condition itself consumes that byte, so it comes
      // after the two bounds tests.
      for (int i = 0; i < kMaxRecords && InTag(r) && r.ReadU8() != 0; ++i) {
        r.ReadU16();
        r.ReadU16();
        r.ReadMatrix(&matrix);
        if (code == kTagButtonDef2) r.ReadColorTransform(&ct, true);
      }
      break;
    case kTagButtonColorDef:
      r.ReadU16Checked();
      for (int i = 0; i < kMaxRecords && InTag(r); ++i) r.ReadColorTransform(&ct, false);
      break;
    case kTagButtonSoundDef:
      r.ReadU16Checked();
      // A zero sound id has no sound info behind it. Odd slots pass null, so ReadSoundInfo runs
      // both with and without a place for its result.
      for (int i = 0; i < 4 && InTag(r); ++i)
        if (r.ReadU16() != 0) r.ReadSoundInfo(i & 1 ? nullptr : &info);
      break;
    case kTagSoundStart:
      r.ReadU16();
      r.ReadSoundInfo(&info);
      break;
    case kTagBackgroundColor:
      r.ReadColor(false);
      break;
    case kTagTextDef: case kTagTextDef2:
      r.ReadU16();
      r.ReadRect(&rect);
      r.ReadMatrix(&matrix);
      r.ReadU8();
      r.ReadU8();
      break;
    case kTagTextFieldDef: {
      r.ReadU16();
      r.ReadRect(&rect);
      uint32_t flags = r.ReadU16Checked();
      if (flags & 0x0001) r.ReadU32Checked();
      if (flags & 0x0004) r.ReadColor(true);
      if (flags & 0x0002) r.ReadU16Checked();
      if (flags & 0x2000) {
        r.ReadU8();
        r.ReadU32Checked();
        r.ReadU32Checked();
      }
      r.SkipStringChecked();
      if (flags & 0x0080) MemFree(r.ReadStringCopyChecked());
      break;
    }
    case kTagSpriteDef: {
      r.ReadU16();
      r.ReadU16();
      // The depth test bounds sprites nested in sprites, and the position test keeps the length
      // below from being negative.
      if (depth >= 4 || r.position() > r.tagEnd()) break;
      MovieReader sprite;
      int32_t length = r.tagEnd() - r.position();
      sprite.SetBuffer(r.Current(), length, 0, r.version(), MovieReader::kNoEndLimit);
      WalkTags(sprite, length, depth + 1);
      break;
    }
    case kTagFrameName:
      r.ReadStringChecked();
      break;
    case kTagExportNames: case kTagImportNames: case kTagImportNames2: {
      if (code != kTagExportNames) r.SkipStringChecked();
      if (code == kTagImportNames2) r.ReadU16Checked();
      int count = r.ReadU16Checked();
      for (int i = 0; i < count && !r.error(); ++i) {
        r.ReadU16Checked();
        MemFree(r.ReadStringCopyChecked());
      }
      break;
    }
    case kTagFontDef2: case kTagFontDef3: {
      r.ReadU16();
      r.ReadU8();
      r.ReadU8();
      char name[256];
      // One length byte is at most 255, so the name fits its 256 bytes.
      r.ReadData(name, r.ReadU8());
      r.ReadU16Checked();
      break;
    }
    case kTagScaleGridDef:
      r.ReadU16Checked();
      r.ReadRect(&rect);
      break;
    default: {
      uint8_t buffer[64];
      while (r.ReadData(buffer, sizeof buffer) > 0) {
      }
      break;
    }
  }
}

void WalkTags(MovieReader r, int32_t available, int depth) {
  for (int i = 0; i < (1 << 16); ++i) {
    int code = r.ReadTagHeader(available);
    // Code 0 is the end tag; a negative code stops the walk too.
    if (code <= 0) return;
    MovieReader body = r;
    TagBody(body, code, depth);
    r.SkipToTagEnd();
  }
}

void ReadMovie(const uint8_t* data, size_t size) {
  MovieStream stream;
  // The last byte sets the chunk size, 1 to 97: a byte of 200 gives 1 + 200 % 97 = 7.
  size_t chunk = size ? 1 + data[size - 1] % 97 : 1;
  for (size_t at = 0; at < size && stream.error() == MovieStream::kOk; at += chunk)
    stream.Push(data + at, size - at < chunk ? size - at : chunk);
  // A stream that stopped on an error is still walked if its header was read and enough bytes were
  // loaded.
  if (!stream.headerRead() || stream.loaded() < kFileHeaderSize) return;
  MovieReader r;
  int32_t loaded = static_cast<int32_t>(stream.loaded());
  r.SetBuffer(stream.data(), loaded, kFileHeaderSize, stream.header().version,
              static_cast<int32_t>(stream.expectedLength()));
  MovieHeader header;
  ReadMovieHeader(&r, &header);
  WalkTags(r, loaded, 0);
}

// The raw bytes as records chosen by the bytes themselves.
void ReadRecords(const uint8_t* data, size_t size) {
  MovieReader r;
  r.SetBuffer(data, static_cast<int32_t>(size), 0, 8, static_cast<int32_t>(size));
  SRect rect;
  SMatrix matrix;
  SColorTransform ct;
  SoundInfo info;
  for (int i = 0; i < kMaxRecords && r.position() < static_cast<int32_t>(size); ++i) {
    switch (r.ReadU8() % 8) {
      case 0: r.ReadRect(&rect); break;
      case 1: r.ReadMatrix(&matrix); break;
      case 2: r.ReadColorTransform(&ct, i & 1); break;
      case 3: r.ReadSoundInfo(&info); break;
      case 4: MemFree(r.ReadStringCopy()); break;
      case 5: r.ReadStringChecked(); break;
      case 6: r.InitBits(); r.ReadSignedBits(r.ReadU8() % 33); r.AlignBits(); break;
      default: r.ReadU32Checked(); break;
    }
  }
}

}  // namespace
}  // namespace vxm

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vxm::ReadMovie(data, size);
  vxm::ReadRecords(data, size);
  return 0;
}
